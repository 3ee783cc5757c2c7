// The single-game setup.
#pragma once

int setupplayers();
void setupcomp(int pt);
void setuphum(int pt);
void makehumwindow();
int enoughplayers();
