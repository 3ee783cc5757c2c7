// SPDX-License-Identifier: MIT
#include "roster/chooser.h"

#include <string>

#include "host/dos.h"
#include "match/seats.h"
#include "match/state.h"
#include "roster/files.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"

namespace {

// The page's 20 rows, with the names of the records on it.
void drawpage(const int16_t page[20], int slot) {
    fg_setpage(2);
    fg_justify(0, -1);
    for (int r = 0; r < 20; r++) {
        fg_setcolor(22);
        // Rows are 9 apart and share their border line: row 0 spans 10..19, row 1 spans 19..28,
        // and row 19 ends at 190.
        fg_rect(80, 240, 10 + 9 * r, 19 + 9 * r);
        fg_setcolor(112);
        fg_box(80, 240, 10 + 9 * r, 19 + 9 * r);
        // Tested before the roster case, because these numbers are not records to load. They get
        // onto a page only through offerelsewhere(), which needs `seathooks` set.
        if (page[r] >= elsewherebase) {
            // A player of another machine, by the name it joined with, cut
            // so that the mark fits the row.
            const std::string name =
                std::string(seathooks->guestname(page[r] - elsewherebase)).substr(0, 11) + " (remote)";
            fg_setcolor(112);
            fg_move(159, 18 + 9 * r);
            fg_printc(name.c_str(), static_cast<int>(name.size()));
        } else if (page[r] != -1) {
            // Each name is loaded over the one before, so after drawing the slot holds the last
            // record on the page, not the one chosen.
            loadyplayer(slot, page[r]);
            fg_setcolor(112);
            fg_move(159, 18 + 9 * r);
            fg_printc(playername[slot], namelength(playername[slot]));
        }
    }
    fg_setpage(1);
}

}  // namespace

HumanPages humanpages(int recnum, const std::function<bool(int)>& offer) {
    HumanPages pages;
    for (auto& page : pages.record)
        for (auto& r : page) r = -1;
    int curpage = 0, curentry = 0;
    for (int i = 0; i < recnum && curpage < 5; i++) {
        if (!offer(i)) continue;
        pages.record[curpage][curentry++] = static_cast<int16_t>(i);
        // The 21st record admitted lands in record[1][0]; after 100 the outer loop stops.
        if (curentry == 20) {
            curpage++;
            curentry = 0;
        }
    }
    return pages;
}

void offerelsewhere(HumanPages& pages, const std::function<bool(int)>& offer) {
    if (!seathooks) return;
    // Finds the first free entry over all pages: after 37 records `at` is 37, which is page 1, row
    // 17.
    int at = 0;
    while (at < 100 && pages.record[at / 20][at % 20] != -1) at++;
    for (int k = 0; k < seathooks->guests() && at < 100; k++)
        if (offer(elsewherebase + k)) {
            // The number comes from the guest's index, not its place in the list, so it still
            // names the right guest when others were not admitted.
            pages.record[at / 20][at % 20] = static_cast<int16_t>(elsewherebase + k);
            at++;
        }
}

int choosehuman(const HumanPages& pages, int slot) {
    const auto& direct = pages.record;
    drawpage(direct[0], slot);
    int curpage = 0;
    int selected = -1;
    while (selected == -1) {
        if (dos::kbhit() && dos::getch() == 27) return -1;
        int x, y, buttons;
        pointerframe(x, y, buttons);
        // The bounds keep the row in 0..19: y 11 gives 0 and y 189 gives 178 / 9 = 19. An empty
        // row holds -1, so clicking it just keeps the loop waiting.
        if ((buttons & 1) && x >= 81 && x <= 239 && y >= 11 && y <= 189) selected = direct[curpage][(y - 11) / 9];
        // With every character offered seated elsewhere the list is empty
        // and there is no page to turn to.
        if ((buttons & 2) && direct[0][0] != -1) {
            // Skips empty pages and wraps after the fifth. It ends because page 0 is known to have
            // an entry; with one page in use it comes back to that page.
            do curpage = curpage == 4 ? 0 : curpage + 1;
            while (direct[curpage][0] == -1);
            drawpage(direct[curpage], slot);
        }
    }
    return selected;
}
