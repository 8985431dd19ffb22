// The drop-down list through injected events, its row geometry, and what it draws.
#include "tolvar/gui/dropdown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controls_testkit.h"
#include "halverd/editor_assets.h"
#include "vexel/gui/element_testkit.h"
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

namespace tolvar::gui {
namespace {

using testkit::NamedParams;
using vexel::graphics::OwnedImage;
using vexel::createObject;
using vexel::client::EnumParameter;
using vexel::pbrwidgets::testkit::WidgetGUI;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs UIDropdown over enum parameters. The first tests click and turn the wheel through the whole
// interface, checking the open state, the value and the host's log. The geometry and drawing tests
// work on the element directly, with its own coordinates and raw drawing over a dark picture. Wave
// lists use bands of a picture where the other lists use text labels. A closed list has only its
// first row, which shows the current value; an open one has a row for each value.
constexpr const char* kSyncNames[] = {"Free", "1/8", "1/4"};
// Labels are handed over apart from the parameter's names and with their own count, so a list may
// have fewer labels than its parameter has values.
constexpr std::string_view kSyncLabels[] = {"Free", "1/8", "1/4"};
constexpr const char* kTempoNames[] = {"Free", "1/16", "1/8", "1/4", "1/2", "1 bar"};
constexpr std::string_view kTempoLabels[] = {"Free", "1/16", "1/8", "1/4", "1/2", "1 bar"};
constexpr const char* kWaveNames[] = {"Sine", "Triangle", "Saw Up", "Saw Down", "Square",
                                      "Pulse", "Steps", "Smooth", "Random", "Noise"};

// A list of three values at (20, 20), 100 x 100: rows of 33 pixels, and 1 pixel of no row.
struct DropdownRig : ::testing::Test {
  // Declared before gui and so destroyed after it: the parameters outlive the interface that
  // refers to them.
  NamedParams params;
  vexel::pbrwidgets::testkit::EventLog events;
  WidgetGUI gui;
  EnumParameter* sync = params.make<EnumParameter>("Delay Sync", kSyncNames, 3, 0);
  UIDropdown* list = nullptr;

  UIDropdown* build(const IntRect& r = {20, 20, 120, 120}, int32_t labelCount = 3) {
    list = gui.place(createObject<UIDropdown>(&gui.uiContext(), &testkit::interfaceFont(), sync, labelCount,
                                              kSyncLabels),
                     r);
    // Raises the list above elements of default order, so it is asked first where another element
    // overlaps it.
    list->setZOrder(2);
    return list;
  }
  void open() {
    gui.open();
    // Drops whatever opening reported, so a test's first take() holds only its own gestures.
    params.take();
  }
  // Pointer at element y of the list.
  void clickRow(int32_t y, bool alt = false) { gui.click(70, 20 + y, 0, alt); }
};

TEST_F(DropdownRig, AClickOpensAndASecondSelectsOneGestureAndCloses) {
  build();
  open();
  clickRow(10);
  EXPECT_TRUE(list->isOpen());
  EXPECT_THAT(params.take(), IsEmpty());
  // Element y 71 lies in row 71 / 33 = 2. Value 2 is the last of three, which the host sees as 1.
  clickRow(2 * 33 + 5);
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(sync->value(), 2);
  EXPECT_THAT(params.take(), ElementsAre("host begin 100", "host automate 100 1", "host end 100"));
}

TEST_F(DropdownRig, BelowTheLastRowTheClickGoesToWhatLiesBelowAndTheListClosesOnLosingTheFocus) {
  build();
  vexel::gui::testkit::LoggingElement* below = createObject<vexel::gui::testkit::LoggingElement>(
      &gui.uiContext(), "below", &events, vexel::gui::ElementFlags::raw);
  below->clickResult = vexel::gui::ClickResult::handledTakeFocus;
  // Overlaps the last 10 pixels of the list, so a click on the list's leftover pixel has something
  // below to land on.
  gui.place(below, {20, 110, 120, 130});
  open();
  clickRow(10);
  ASSERT_TRUE(list->isOpen());
  events.clear();
  // The pointer is at y 119, which is 119 - 110 = 9 in the lower element. That element takes the
  // focus, and losing it closes the list without a selection.
  clickRow(99);  // row 3 of 3: no row
  EXPECT_THAT(events, ::testing::Contains("below click 50,9"));
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(sync->value(), 0);
  EXPECT_THAT(params.take(), IsEmpty());

  clickRow(10);
  ASSERT_TRUE(list->isOpen());
  gui.click(200, 150);  // the background takes no click: the focus is cleared
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(sync->value(), 0);
}

TEST_F(DropdownRig, TheWheelStepsOneValueAndWrapsAtBothEnds) {
  build();
  open();
  // A positive notch steps back to the previous value and a negative one steps forward. From 0 a
  // positive notch wraps to 2, and from 2 a negative one wraps to 0.
  struct Case {
    int32_t from, notches, to;
  } cases[] = {{0, 1, 2}, {2, -1, 0}, {1, 1, 0}, {1, -1, 2}};
  for (const Case& c : cases) {
    sync->setFromHost(sync->toNormalized(c.from));
    params.take();
    EXPECT_TRUE(gui.wheel(70, 30, c.notches));
    EXPECT_EQ(sync->value(), c.to) << c.from << " " << c.notches;
    EXPECT_THAT(params.take(), ElementsAre("host begin 100", ::testing::StartsWith("host automate 100"), "host end 100"));
    // The wheel changes the value in place and does not open the list.
    EXPECT_FALSE(list->isOpen());
  }
}

TEST_F(DropdownRig, AltClickResetsToTheDefaultClosedWithoutOpeningAndOpenWithoutSelecting) {
  build();
  open();
  // Moves the value off its default of 0, so that the reset can be seen.
  sync->setFromHost(1.0);
  clickRow(10, true);
  EXPECT_EQ(sync->value(), 0);
  EXPECT_FALSE(list->isOpen());
  EXPECT_THAT(params.take(), ElementsAre("host begin 100", "host automate 100 0", "host end 100"));

  clickRow(10);
  ASSERT_TRUE(list->isOpen());
  // With value 1 held and the pointer on row 2, the three outcomes differ: 0 is a reset, 1 no
  // effect and 2 a selection.
  sync->setFromHost(0.5);
  clickRow(2 * 33 + 5, true);  // on the row of value 2: still the default
  EXPECT_EQ(sync->value(), 0);
  EXPECT_FALSE(list->isOpen());
}

TEST_F(DropdownRig, RowsAreWholePixelsAndPixelsBelowTheLastRowBelongToNone) {
  // The row height is the height divided by the number of values, rounded down: 100 / 3 = 33. Rows
  // then end at 99, so y 98 is in row 2 and y 99 in none. A height of 2 for 3 values gives rows of
  // 0, and no y hits.
  struct Case {
    int32_t height, values, rowHeight, y, row;
  } cases[] = {{100, 3, 33, 0, 0},  {100, 3, 33, 32, 0}, {100, 3, 33, 33, 1}, {100, 3, 33, 98, 2},
               {100, 3, 33, 99, -1}, {2, 3, 0, 0, -1},   {250, 10, 25, 249, 9}, {250, 10, 25, 250, -1}};
  for (const Case& c : cases) {
    NamedParams local;
    EnumParameter* p = local.make<EnumParameter>("Wave", kWaveNames, size_t(c.values), 0);
    // Never placed in the interface, only given a position. It is declared after local and so is
    // destroyed before its parameter.
    UIDropdown d(&gui.uiContext(), &testkit::interfaceFont(), p, 0, nullptr);
    d.setPosition({0, 0, 50, c.height});
    EXPECT_EQ(d.rowHeight(), c.rowHeight) << c.height;
    EXPECT_EQ(d.rowAt(c.y), c.row) << c.height << " " << c.y;
  }
}

// Shorter than its number of values: rows of no height, so no hit and nothing shown.
TEST_F(DropdownRig, RowsOfNoHeightNeverHitAndDrawNothing) {
  // Two pixels for three values.
  build({20, 20, 120, 22});
  ASSERT_EQ(list->rowHeight(), 0);
  for (int32_t y = 0; y < 2; ++y) EXPECT_FALSE(list->containsPoint(50, y));
  open();
  clickRow(0);
  EXPECT_FALSE(list->isOpen());

  OwnedImage<RGBA8> picture;
  testkit::drawRawOnDark(*list, picture);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) ASSERT_EQ(picture.at(x, y), (RGBA8{34, 36, 40, 255}));
}

// Every pixel of the closed row has the row's colour when the value has no label.
bool closedRowIsPlain(UIDropdown& d) {
  OwnedImage<RGBA8> picture;
  testkit::drawRawOnDark(d, picture);
  // Comparing with the first pixel makes the check independent of the row's colour: label text
  // shows up as pixels that differ from it.
  for (int32_t y = 0; y < d.rowHeight(); ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      if (!(picture.at(x, y) == picture.at(0, 0))) return false;
  return true;
}

TEST_F(DropdownRig, AValueWithoutALabelShowsAnEmptyRow) {
  // Two labels for three values leave value 2 without one.
  build({20, 20, 120, 120}, 2);
  sync->setFromHost(0.5);
  gui.settleChanges();
  EXPECT_FALSE(closedRowIsPlain(*list));  // value 1 has its label
  sync->setFromHost(1.0);
  gui.settleChanges();
  EXPECT_TRUE(closedRowIsPlain(*list));
}

void expectGolden(const OwnedImage<RGBA8>& picture, const unsigned char* png, size_t size, const char* name) {
  // The comparison returns a description of the difference, empty when the pictures match, and
  // that text becomes the failure message.
  const std::string difference =
      vexel::graphics::testing::compareWithGolden(picture.view(), png, size, testkit::goldenPath(name));
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST_F(DropdownRig, OpenListWithLabels) {
  EnumParameter* tempo = params.make<EnumParameter>("LFO Tempo", kTempoNames, 6, 0);
  UIDropdown* d = gui.place(
      createObject<UIDropdown>(&gui.uiContext(), &testkit::interfaceFont(), tempo, 6, kTempoLabels),
      {0, 0, 84, 120});
  // The current value is on row 4 and the pointer goes to y 47, row 47 / 20 = 2, so the picture
  // holds a current, a hovered and plain rows at once.
  tempo->setFromHost(tempo->toNormalized(4));
  d->onMouseClick(40, 5, 0, false, {});
  // Calling the handlers directly bypasses the interface's own tracking, so the hovered element
  // has to be set by hand.
  gui.uiContext().setHovered(d);
  d->onMouseMove(40, 2 * 20 + 7, 0, 0, {});
  OwnedImage<RGBA8> picture;
  testkit::drawRawOnDark(*d, picture);
  expectGolden(picture, kDropdownLabelsPng, kDropdownLabelsPngSize, "dropdown_labels.png");
}

// The editor's LFO wave list: ten bands of the wave menu picture fitted to rows of 25.
struct WaveRig : DropdownRig {
  EnumParameter* wave = params.make<EnumParameter>("LFO Wave", kWaveNames, 10, 0);
  UIDropdown* d = nullptr;
  void SetUp() override {
    d = createObject<UIDropdown>(&gui.uiContext(), &testkit::interfaceFont(), wave, 0, nullptr);
    d->setBackgroundImage(vexel::pbrwidgets::loadBuiltInRGBA(halverd::assets::waveMenu()));
    gui.place(d, {0, 0, 56, 250});
    wave->setFromHost(wave->toNormalized(3));
  }
};

TEST_F(WaveRig, TheClosedRowShowsTheCurrentValuesBandWithoutLabels) {
  EXPECT_FALSE(d->drawLabels);
  OwnedImage<RGBA8> closed, opened;
  testkit::drawRawOnDark(*d, closed);
  // An open list paints the current row in a colour of its own. Making the two colours equal
  // leaves the band as the only content to compare with the closed row.
  d->rowColorCurrent = d->rowColor;
  d->onMouseClick(20, 5, 0, false, {});
  ASSERT_TRUE(d->isOpen());
  testkit::drawRawOnDark(*d, opened);
  // Value 3 starts at y 75 in the open list, and the closed list must show the same pixels at the
  // top.
  for (int32_t y = 0; y < 25; ++y)
    for (int32_t x = 0; x < 56; ++x) ASSERT_EQ(closed.at(x, y), opened.at(x, 3 * 25 + y)) << x << "," << y;
  for (int32_t y = 25; y < 250; ++y) ASSERT_EQ(closed.at(10, y), (RGBA8{34, 36, 40, 255})) << y;
}

TEST_F(WaveRig, ALaterImageReplacesTheEarlierAtOnce) {
  auto* red = createObject<OwnedImage<RGBA8>>();
  // Ten bands of 4 pixels in one opaque colour, so neither the scaling nor the choice of band can
  // affect the result.
  red->setSize(4, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 4; ++x) red->at(x, y) = {200, 0, 0, 255};
  d->setBackgroundImage(red);
  OwnedImage<RGBA8> picture;
  testkit::drawRawOnDark(*d, picture);
  // The opaque band, composited with the row's opacity of 240 over the dark picture.
  EXPECT_EQ(picture.at(20, 10), (RGBA8{(200 * 240 + 34 * 15) / 255, (36 * 15) / 255, (40 * 15) / 255, 255}));
}

TEST_F(WaveRig, OpenListOfWaveBands) {
  d->onMouseClick(20, 5, 0, false, {});
  gui.uiContext().setHovered(d);
  // Row 162 / 25 = 6 is hovered while value 3 stays current.
  d->onMouseMove(20, 6 * 25 + 12, 0, 0, {});
  OwnedImage<RGBA8> picture;
  testkit::drawRawOnDark(*d, picture);
  expectGolden(picture, kDropdownWaveMenuPng, kDropdownWaveMenuPngSize, "dropdown_wavemenu.png");
}

}  // namespace
}  // namespace tolvar::gui
