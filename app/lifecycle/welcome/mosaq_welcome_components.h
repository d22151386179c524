#pragma once

// The welcome flow's pieces, all on its palette: the window's card, the
// step title and body text, the button style (primary, plain, ghost), the
// step dots, the white card, the option card, the one-line status capsule
// and the feature row. Values rebuilt on every change, holding no state;
// texts are shown exactly as passed.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace pellucor {

// The welcome window's card surface, radius 22 like the window.
struct MosaqWelcomeCard {
    static constexpr double cornerRadius = 22;
    platform::ui::View body() const;
};

struct MosaqWelcomeTitle {
    std::string text;
    platform::ui::View body() const;
};

struct MosaqWelcomeText {
    std::string text;
    double maxWidth = 420;
    platform::ui::View body() const;
};

struct MosaqWelcomeButtonStyle : platform::ui::ButtonStyle {
    enum class Kind { primary, plain, ghost };

    static constexpr double height = 32;
    static constexpr double pressedOpacity = 0.72;
    static constexpr double disabledOpacity = 0.55;

    Kind kind = Kind::primary;

    explicit MosaqWelcomeButtonStyle(Kind kind) : kind(kind) {}

    platform::ui::View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

    // Reads the enabled flag of the button's surroundings.
    struct ButtonBody {
        platform::ui::ButtonStyleConfiguration configuration;
        Kind kind = Kind::primary;
        platform::ui::View body() const;
    };
};

std::shared_ptr<const MosaqWelcomeButtonStyle> mosaqWelcomeButtonStyle(MosaqWelcomeButtonStyle::Kind kind);

// One capsule per step: the current one wide, the done ones darker than the
// ones to come. `count` must not be negative.
struct MosaqWelcomeDots {
    int count = 0;
    int index = 0;
    platform::ui::View body() const;
};

// A white card around content that brings its own insets; never wider than
// `maxWidth`, not cut to its shape.
struct MosaqWelcomeWhiteCard {
    double maxWidth = 420;
    double radius = 14;
    platform::ui::View content;
    platform::ui::View body() const;
};

// An option card: a button that calls `choose` and never changes `selected`
// itself.
struct MosaqWelcomeChoice {
    std::string symbol;
    std::string title;
    std::string detail;
    bool selected = false;
    std::function<void()> choose;
    platform::ui::View body() const;
};

struct MosaqWelcomeStatus {
    std::string text;
    bool ok = false;
    platform::ui::View body() const;
};

struct MosaqWelcomeFeatureRow {
    // Where the separator starts: the padding, the tile and the spacing.
    static constexpr double separatorInset = 12 + 30 + 11;

    std::string symbol;
    platform::ui::Color color;
    std::string title;
    std::string detail;
    bool first = false;
    platform::ui::View body() const;
};

}  // namespace pellucor
