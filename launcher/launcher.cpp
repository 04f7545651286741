#include "launcher/launcher.h"

#include "common/notice.h"

namespace angulon {
namespace {

// A large triangle with three smaller ones inside it, each apex 10 pixels
// lower on the same vertical, and a small triangle at the right joined to
// the corners of the large one.
constexpr ScreenLine kDrawing[] = {
    {320, 60, 540, 125, 10},  {580, 290, 560, 145, 10}, {60, 290, 520, 145, 10},
    {320, 60, 580, 290, 10},  {580, 290, 60, 290, 10},  {60, 290, 320, 60, 10},
    {320, 70, 560, 283, 11},  {560, 283, 80, 283, 11},  {80, 283, 320, 70, 11},
    {320, 80, 540, 276, 13},  {540, 276, 100, 276, 13}, {100, 276, 320, 80, 13},
    {320, 90, 520, 269, 12},  {520, 269, 120, 269, 12}, {120, 269, 320, 90, 12},
    {540, 125, 560, 145, 10}, {560, 145, 520, 145, 10}, {520, 145, 540, 125, 10},
};

constexpr ScreenText kWelcomeTexts[] = {
    {11, 36, 14, "Welcome To"},
    {13, 31, 13, "ANGULON Version 2.5!"},
    {14, 31, 7, "Trigonometry Program"},
    {16, 36, 10, "Written by"},
    {17, 29, 11, kFarewellNotice},
    {19, 22, 7, "Modern C++ Edition, free to share"},
    {22, 28, 15, "Press ANY Key to Continue!"},
};

}  // namespace

void Launcher::run() {
  showWelcomeScreen();
  while (c_.pollKey().empty()) {
  }
  c_.runProgram("angulon.agn");
}

void Launcher::showWelcomeScreen() {
  c_.setGraphicsScreen();
  c_.fillBox(1, 1, 639, 349, 13);
  c_.fillBox(40, 40, 600, 310, 0);
  drawNestedTriangles();
  c_.print(kWelcomeTexts);
}

std::span<const ScreenLine> Launcher::nestedTriangles() {
  return kDrawing;
}

void Launcher::drawNestedTriangles() {
  c_.draw(kDrawing);
}

}  // namespace angulon
