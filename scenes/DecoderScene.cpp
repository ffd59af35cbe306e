/*
 * Builds the operator's screen for payout reports: a field to paste into, a row of four buttons
 * and a panel for the results. The pass phrase is read before any object is created, so a failure
 * there leaves no half-built scene. PayEnter sits in the middle, given the input field and the
 * phrase and called by the buttons; ReportList is given that decoder and the output label.
 */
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

void BuildDecoderScene(Engine& engine) {
    // The key first: without it the tool can do nothing, and the operator should hear so at once.
    const std::filesystem::path settings =
        std::filesystem::path(engine.Facilities().assetsDir) / "settings.json";
    // An empty result does not say whether the file or the entry is missing, so the branch below
    // checks for the file to word its message.
    const auto phrase = PassPhraseFromSettings(settings);
    if (!phrase) {
        std::error_code ec;
        // Passing `ec` keeps exists from throwing an error of its own; a path that cannot be
        // examined is then reported as having no settings file.
        throw PassPhraseError("no report pass phrase: " +
                              (std::filesystem::exists(settings, ec)
                                   ? settings.string() + " has no \"" + kPassPhraseSetting + "\""
                                   : "there is no settings file " + settings.string()));
    }

    GameObject& canvasObj = OverlayRoot(engine, "Canvas", 0);
    AddImage(Box(canvasObj, "Background", 360, 640, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_decoder", 720, 1280));
    TextBox(canvasObj, "Title", 360, 1230, 680, 56, "Payout report decoder", 34);

    GameObject& inputBox = Box(canvasObj, "EnterText", 360, 1020, 680, 320);
    AddImage(inputBox, ArtSprite("panel", 680, 320));
    InputField& input = inputBox.AddComponent<InputField>();
    input.placeholder = "Paste enciphered reports here";

    GameObject& decoderObj = engine.CreateObject("Decoder");
    PayEnter& decoder = decoderObj.AddComponent<PayEnter>();
    decoder.EnterText = &input;
    // The second argument describes where the phrase came from, by file and setting name, and does
    // not contain the phrase itself.
    decoder.SetPassPhrase(*phrase, settings.string() + " (\"" + kPassPhraseSetting + "\")");

    // One row per button, with the member function it runs, so that a single loop can build and
    // bind them all.
    struct Control {
        const char* object;
        const char* caption;
        void (PayEnter::*op)();
    };
    const Control controls[] = {{"Btn_LoadText", "Decode batch", &PayEnter::LoadText},
                                {"Btn_Decrpt", "Decode one", &PayEnter::Btn_Decrpt},
                                {"Btn_Clear", "Clear", &PayEnter::clear},
                                {"Btn_Tests", "Self-test", &PayEnter::Tests}};
    // Centres fall at 105, 275, 445 and 615. With buttons 160 wide and a step of 170 the gaps are
    // 10 and the row runs from 25 to 695, even margins in a 720-wide layout; a fifth button would
    // be centred at 785, outside it.
    float x = 105;
    for (const Control& c : controls) {
        GameObject& b = Box(canvasObj, c.object, x, 820, 160, 72);
        AddImage(b, ArtSprite("button", 160, 72));
        BindPress<PayEnter>(b.AddComponent<Button>(), decoder, c.op);
        TextBox(b, "Caption", 0, 0, 150, 64, c.caption, 24);
        x += 170;
    }

    GameObject& outputBox = Box(canvasObj, "Reports", 360, 400, 680, 760);
    AddImage(outputBox, ArtSprite("panel", 680, 760));
    Label& output = TextBox(outputBox, "Text", 0, 0, 660, 740, "", 18);
    output.alignment = 0;
    // Report text is shown as written, so anything in it that looks like a tag stays visible.
    output.richText = false;
    ReportList& list = outputBox.AddComponent<ReportList>();
    list.PayEnter = &decoder;
    list.Output = &output;
}

}  // namespace gorlanth
