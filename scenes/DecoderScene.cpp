// SPDX-License-Identifier: MIT
#include "scenes/DecoderScene.h"

#include <filesystem>

#include "cashout/ReportPassPhrase.h"
#include "cashout/decoder/PayEnter.h"
#include "cashout/decoder/ReportList.h"
#include "content/Art.h"
#include "platform/ui/Binding.h"
#include "platform/ui/InputField.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;

// Reads the pass phrase, then lays out one column and connects its parts: the input field feeds
// PayEnter, four buttons call its operations, and ReportList links it to the two labels for
// problems and reports. The phrase is checked before the first object is created, so a missing one
// leaves no half-built scene behind. Each block's position is worked out from the one above it, so
// moving the buttons by changing a constant means checking everything below them.
void BuildDecoderScene(Engine& engine) {
    // The key first: without it the tool can do nothing, and the operator should hear so at once.
    const std::filesystem::path settings =
        std::filesystem::path(engine.Facilities().assetsDir) / "settings.json";
    const auto phrase = PassPhraseFromSettings(settings);
    if (!phrase) {
        // The overload with an error code keeps a file system error from replacing the message
        // being built: `exists` then returns false and the text says that there is no settings
        // file.
        std::error_code ec;
        throw PassPhraseError("no report pass phrase: " +
                              (std::filesystem::exists(settings, ec)
                                   ? settings.string() + " has no \"" + kPassPhraseSetting + "\""
                                   : "there is no settings file " + settings.string()));
    }

    GameObject& canvasObj = OverlayRoot(engine, "Canvas", 0);
    AddImage(Box(canvasObj, "Background", kCanvasWidth / 2, kCanvasHeight / 2, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_decoder", kScreenWidth, kScreenHeight));
    // A column 510 units wide with 15 units of margin: the title, the pasted text, two rows of two buttons,
    // the reports under them.
    constexpr float kWidth = kCanvasWidth - 30;
    TextBox(canvasObj, "Title", kCanvasWidth / 2, 928, kWidth, 44, "Payout report decoder", 28);

    GameObject& inputBox = Box(canvasObj, "EnterText", kCanvasWidth / 2, 800, kWidth, 180);
    AddImage(inputBox, ArtSprite("panel", 510, 180));
    InputField& input = inputBox.AddComponent<InputField>();
    input.placeholder = "Paste enciphered reports here";

    GameObject& decoderObj = engine.CreateObject("Decoder");
    PayEnter& decoder = decoderObj.AddComponent<PayEnter>();
    decoder.EnterText = &input;
    // The second argument names where the phrase came from, the file and its key, and does not
    // contain the phrase itself.
    decoder.SetPassPhrase(*phrase, settings.string() + " (\"" + kPassPhraseSetting + "\")");

    struct Control {
        const char* object;
        const char* caption;
        void (PayEnter::*op)();
    };
    const Control controls[] = {{"Btn_LoadText", "Decode batch", &PayEnter::LoadText},
                                {"Btn_Decrpt", "Decode one", &PayEnter::Btn_Decrpt},
                                {"Btn_Clear", "Clear", &PayEnter::clear},
                                {"Btn_Tests", "Self-test", &PayEnter::Tests}};
    constexpr float kButtonWidth = (kWidth - 10) / 2, kButtonHeight = 56;
    // Fills the grid row by row: i = 3 gives column 1 and row 1, so x = 15 + 125 + 260 = 400 and y
    // = 670 - 66 = 604. The bound is written out, so it has to change together with the table.
    for (int i = 0; i < 4; ++i) {
        const Control& c = controls[i];
        const int column = i % 2, row = i / 2;
        const float x = 15 + kButtonWidth / 2 + static_cast<float>(column) * (kButtonWidth + 10);
        const float y = 670 - static_cast<float>(row) * (kButtonHeight + 10);
        GameObject& b = Box(canvasObj, c.object, x, y, kButtonWidth, kButtonHeight);
        AddImage(b, ArtSprite("button", 250, 56));
        BindPress<PayEnter>(b.AddComponent<Button>(), decoder, c.op);
        TextBox(b, "Caption", 0, 0, kButtonWidth - 12, kButtonHeight - 10, c.caption, 24);
    }

    // Under the buttons, the line that says what could not be read; then the reports to the bottom margin.
    constexpr float kProblemTop = 670 - kButtonHeight * 1.5f - 10 - 8, kProblemHeight = 40;
    // The second button row ends at 576; 8 units lower is kProblemTop, 568, and the line takes 568
    // down to 528.
    Label& problem = TextBox(canvasObj, "Problem", kCanvasWidth / 2, kProblemTop - kProblemHeight / 2, kWidth,
                             kProblemHeight, "", 17, 0xFF9C8CFFu);
    problem.richText = false;
    // The reports get what is left: from 522 down to 15, a box 507 units high.
    constexpr float kReportsTop = kProblemTop - kProblemHeight - 6, kReportsBottom = 15;
    GameObject& outputBox = Box(canvasObj, "Reports", kCanvasWidth / 2, (kReportsTop + kReportsBottom) / 2,
                                kWidth, kReportsTop - kReportsBottom);
    AddImage(outputBox, ArtSprite("panel", 510, 540));
    Label& output = TextBox(outputBox, "Text", 0, 0, kWidth - 20, kReportsTop - kReportsBottom - 20, "", 16);
    output.alignment = 0;
    output.richText = false;
    // The decoder knows only its input field; what it produces reaches the labels through this
    // component, which holds all three.
    ReportList& list = outputBox.AddComponent<ReportList>();
    list.PayEnter = &decoder;
    list.Output = &output;
    list.Problem = &problem;
}

}  // namespace gorlanth
