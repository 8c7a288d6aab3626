// The menu renderer: laying out and drawing a ten-item popup menu once its
// glyphs are cached, into a 32-bit bitmap section as a popup window's back
// buffer is laid out, against memcpy of the menu's pixels ("x_memcpy"), and a
// redraw alone as a highlight move does it.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchUtil.h"
#include "Dib32Target.h"
#include "TestFonts.h"
#include "platform/menu/menu_render.h"

namespace {

using namespace Windows::MenuRender;
using BenchUtil::RunAgainstMemcpy;

std::vector<TMenuEntry> TenItems() {
    std::vector<TMenuEntry> E(10);
    const char* Texts[] = {"&Restore", "&Move",   "&Size",          "Mi&nimize",      "Ma&ximize", "",
                           "&Close\tAlt+F4", "Always on &top", "&Arrange", "&Help\tF1"};
    for (size_t I = 0; I < E.size(); ++I) E[I].Text = Texts[I];
    E[0].Grayed = true;
    E[5].Separator = true;
    E[6].Default = true;
    E[7].Checked = true;
    E[8].Popup = true;
    return E;
}


void BM_MenuLayoutAndDraw(benchmark::State& AState) {
    TestFonts::Pin();
    const std::vector<TMenuEntry> E = TenItems();
    const TMenuLayout First = Layout(E);
    const TDib32Target Target(First.Width, First.Height, 0);
    int Highlighted = 0;
    RunAgainstMemcpy(AState, size_t(First.Width) * size_t(First.Height) * 4, [&] {
        const TMenuLayout L = Layout(E);
        Draw(Target.DC(), E, L, Highlighted);
        Highlighted = (Highlighted + 1) % 10;
    });
    AState.counters["width"] = First.Width;
    AState.counters["height"] = First.Height;
}
BENCHMARK(BM_MenuLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_MenuDraw(benchmark::State& AState) {
    TestFonts::Pin();
    const std::vector<TMenuEntry> E = TenItems();
    const TMenuLayout L = Layout(E);
    const TDib32Target Target(L.Width, L.Height, 0);
    int Highlighted = 0;
    RunAgainstMemcpy(AState, size_t(L.Width) * size_t(L.Height) * 4, [&] {
        Draw(Target.DC(), E, L, Highlighted);
        Highlighted = (Highlighted + 1) % 10;
    });
}
BENCHMARK(BM_MenuDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
