// The single-game setup.
#pragma once

int setupplayers();
void setupcomp(int slot);
void setuphum(int slot);
void makehumwindow();
int enoughplayers();
