// SPDX-License-Identifier: MIT
#include "cashout/decoder/DecoderSession.h"

#include <stdexcept>
#include <string>

#include "cashout/ReportPassPhrase.h"
#include "platform/analytics/Analytics.h"
#include "platform/audio/AudioOutput.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/store/memory/MemoryPreferences.h"

namespace gorlanth {

namespace {

// Runs the report-decoding component without a screen, sound or device by loading a one-object
// scene into an engine built on in-memory services. The constructor wires the services, checks the
// pass phrase, then loads the scene, whose builder sets the pointers that Decoder and Input hand
// out. The engine is given bare pointers to the services, so they are declared before it and
// destroyed after it.
class NoAudio final : public AudioOutput {
  public:
    int PlayOneShot(const AudioClip&, float, float, bool) override { return 0; }
    void Update(int, float, float, bool) override {}
};

class NoDevice final : public DeviceIdentity {
  public:
    std::optional<std::string> TelephonyDeviceId() override { throw DeviceIdUnavailable("no device"); }
    std::optional<std::string> SecureId() override { return std::nullopt; }
    std::optional<std::string> AddressFileFirstLine() override { return std::nullopt; }
};

}  // namespace

struct DecoderSession::Facilities {
    MemoryPreferences prefs;
    Analytics analytics;
    NoAudio audio;
    NoDevice device;
};

DecoderSession::DecoderSession(std::string_view passPhrase, std::string_view source)
    : facilities_(std::make_unique<Facilities>()) {
    EngineFacilities services;
    services.prefs = &facilities_->prefs;
    services.analytics = &facilities_->analytics;
    services.audio = &facilities_->audio;
    services.device = &facilities_->device;
    engine_ = std::make_unique<Engine>(std::move(services));

    // Checked before the scene is built, so a bad phrase is reported as itself, not as a failed scene.
    (void)PassPhraseKey(passPhrase, source);

    // The builder captures owned copies, as the two views may refer to text that ends before the
    // session does.
    const std::string phrase(passPhrase);
    const std::string from(source);
    engine_->RegisterScene("DecoderSession", [this, phrase, from](Engine& engine) {
        GameObject& object = engine.CreateObject("Decoder");
        input_ = &object.AddComponent<InputField>();
        decoder_ = &object.AddComponent<PayEnter>();
        decoder_->EnterText = input_;
        decoder_->SetPassPhrase(phrase, from);
    });
    engine_->LoadScene("DecoderSession");
    engine_->ApplyPendingLoad();
    // input_ is set before decoder_, so a set decoder_ means that both accessors can dereference
    // their pointers.
    if (!engine_->LoadFailure().empty() || !decoder_)
        throw std::runtime_error("the decoder could not be set up: " + engine_->LoadFailure());
}

// Defined here, where Facilities and Engine are complete types, as unique_ptr needs to delete
// them.
DecoderSession::~DecoderSession() = default;

}  // namespace gorlanth
