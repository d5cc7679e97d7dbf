// The records the advertising client hands to the game with its events. They hold their text in
// fixed buffers, so an event travels from the loading worker to the frame loop without touching the
// heap.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace mf {

// Text of at most N characters kept inside the record; longer text is cut at N.
template <size_t N>
struct FixedText {
    char Chars[N + 1] = {};
    unsigned short Length = 0;

    FixedText() = default;
    FixedText(std::string_view text) { Set(text); }
    void Set(std::string_view text) {
        Length = static_cast<unsigned short>(text.size() < N ? text.size() : N);
        if (Length) std::memcpy(Chars, text.data(), Length);  // an empty view may have no data at all
        Chars[Length] = '\0';
    }
    std::string_view View() const { return {Chars, Length}; }
    bool Empty() const { return Length == 0; }
    bool operator==(std::string_view other) const { return View() == other; }
};

enum class AdFormat { Interstitial, Rewarded };
const char* AdFormatName(AdFormat format);

// An ad unit identifier: 16 lowercase hexadecimal digits.
using AdUnitText = FixedText<32>;

// What is known about one ad: which unit and network it came from and what it earned.
struct AdInfo {
    AdUnitText AdUnitId;
    AdFormat Format = AdFormat::Interstitial;
    FixedText<23> NetworkName;
    FixedText<47> CreativeId;
    // Revenue of one display, in US dollars unless `currency` says otherwise; 0 for house ads.
    double Revenue = 0;
    FixedText<3> Currency{"USD"};
};

// Why a load or a display failed. Codes are the client's own (below); messages are for logs.
struct AdError {
    enum Code {
        NONE = 0,
        NO_FILL = 204,          // the provider had nothing to offer
        NETWORK = -1009,        // the provider could not be reached
        BAD_CREATIVE = -5001,   // what came back could not be read or decoded
        NOT_READY = -24,        // show asked for a unit with nothing loaded
        ALREADY_SHOWING = -23,  // show asked while another ad is on screen
        INJECTED = -9999,       // a failure the fault settings asked for
        NOT_INITIALISED = -1,
    };
    int ErrorCode = NONE;
    FixedText<255> Message;
};

// What a rewarded ad grants.
struct AdReward {
    FixedText<23> Label;
    int Amount = 0;
};

// The record the initialised event carries.
struct SdkConfiguration {
    FixedText<23> ProviderName;
    // Whether ad requests may be personalised (the player's consent).
    bool Personalised = false;
    bool TestMode = false;
};

// Build-setting formats. The SDK key: 86 characters, each a letter, a digit, '-' or '_'.
// An ad unit identifier: 16 lowercase hexadecimal digits.
bool IsWellFormedSdkKey(std::string_view key);
bool IsWellFormedAdUnitId(std::string_view id);
// The key as logs and messages may show it: its first and last 4 characters around an ellipsis
// (shorter keys show as "****").
std::string MaskSdkKey(std::string_view key);

}  // namespace mf
