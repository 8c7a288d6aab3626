// The menu renderer: laying out and drawing a ten-item popup menu once its
// glyphs are cached, against memcpy of the menu's pixels ("x_memcpy"), and a
// redraw alone as a highlight move does it.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchUtil.h"
#include "platform/menu/menu_render.h"

namespace {

using namespace Windows::MenuRender;
using BenchUtil::ReportAgainstMemcpy;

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

void UseTestFonts() {
    SetFontFiles("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    SetPixelSize(12);
}

void BM_MenuLayoutAndDraw(benchmark::State& AState) {
    UseTestFonts();
    const std::vector<TMenuEntry> E = TenItems();
    const TMenuLayout First = Layout(E);
    std::vector<uint32_t> Pixels(size_t(First.Width) * size_t(First.Height));
    const Windows::TPixelView View =
        Windows::Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), First.Width, First.Height, size_t(First.Width) * 4);
    int Highlighted = 0;
    for (auto _ : AState) {
        const TMenuLayout L = Layout(E);
        Draw(E, L, Highlighted, View);
        Highlighted = (Highlighted + 1) % 10;
        benchmark::ClobberMemory();
    }
    AState.counters["width"] = First.Width;
    AState.counters["height"] = First.Height;
    ReportAgainstMemcpy(AState, Pixels.size() * 4);
}
BENCHMARK(BM_MenuLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_MenuDraw(benchmark::State& AState) {
    UseTestFonts();
    const std::vector<TMenuEntry> E = TenItems();
    const TMenuLayout L = Layout(E);
    std::vector<uint32_t> Pixels(size_t(L.Width) * size_t(L.Height));
    const Windows::TPixelView View = Windows::Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), L.Width, L.Height, size_t(L.Width) * 4);
    int Highlighted = 0;
    for (auto _ : AState) {
        Draw(E, L, Highlighted, View);
        Highlighted = (Highlighted + 1) % 10;
        benchmark::ClobberMemory();
    }
    ReportAgainstMemcpy(AState, Pixels.size() * 4);
}
BENCHMARK(BM_MenuDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
