#pragma once

// Evaluation: turns view descriptions into elements. Bodies of views of one's
// own run here with their storage (kept in the identity's record), button
// styles make their bodies, sheets add their content, and a geometry reader's
// content is made once layout knows its size.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/element_tree.h"
#include "platform/ui/identity_records.h"

namespace pellucor::platform::ui {

class Evaluator {
  public:
    // `invalidate` is told when a view's state or observed values change;
    // `isPressed` says whether a button is held down.
    Evaluator(IdentityRecords& records, std::weak_ptr<bool> hostAlive,
              std::function<void(const std::string&, std::optional<Animation>)> invalidate,
              std::function<bool(const std::string&)> isPressed);

    // An old subtree and the one evaluated in its place.
    struct Replacement {
        std::unique_ptr<Element> old;
        Element* fresh = nullptr;
    };

    std::unique_ptr<Element> evaluateRoot(const View& root, std::shared_ptr<const EnvironmentValues> env,
                                          const std::optional<Animation>& animation);
    // Evaluates again only the views in `changed` (an identity inside another
    // is covered by it) and puts them in place in `tree`.
    std::vector<Replacement> evaluateChanged(ElementTree& tree, const std::set<std::string>& changed,
                                             const std::optional<Animation>& animation);
    // A geometry reader's content for the size it was given.
    void evaluateGeometry(Element& reader, Size size);
    // Evaluates the whole tree again (every body runs) and keeps in place the
    // elements whose node, environment and place are the same as before,
    // with what they hold (layout, presented values, index entry); only the
    // subtrees that differ are made afresh and returned.
    std::vector<Replacement> reevaluateRoot(ElementTree& tree, const View& root,
                                            std::shared_ptr<const EnvironmentValues> env,
                                            const std::optional<Animation>& animation);
    // The view values kept elements held before: they live until the update
    // is over, as the old tree's do.
    void releaseRetired();

    // One child an element's description makes: its node and identity.
    // Its identity is `base`, `separator` and `key` (a ForEach key or its
    // position), then what its node adds; it is only spelled out for an
    // element made afresh.
    struct Planned {
        const std::shared_ptr<const detail::Node>* node = nullptr;
        const std::string* base = nullptr;
        std::string_view separator;
        std::string_view key;
        char position[23] = {};
        std::uint8_t positionLength = 0;
        std::optional<Axis> axis;
        std::string_view keyText() const;
        // Whether `child` carries the identity planned; the first `known`
        // characters of both (its parent's identity) are taken as equal.
        bool names(const Element& child, std::size_t known) const;
        std::string identity() const;
    };
    // The children planned for one element: the first `count` entries, and
    // the identities of the lists among them (their children's bases).
    struct Plan {
        std::vector<Planned> entries;
        std::size_t count = 0;
        std::deque<std::string> lists;
        std::size_t listCount = 0;
    };

  private:
    void evaluateInto(const View& view, std::string identity, const std::shared_ptr<const EnvironmentValues>& env,
                      Element* parent, std::optional<Axis> axis, const std::optional<Animation>& animation,
                      std::vector<std::unique_ptr<Element>>& out);
    std::unique_ptr<Element> evaluateNode(const std::shared_ptr<const detail::Node>& node, std::string identity,
                                          std::shared_ptr<const EnvironmentValues> env, Element* parent,
                                          std::optional<Axis> axis, std::optional<Animation> animation);
    std::unique_ptr<Element> makeElement(const std::shared_ptr<const detail::Node>& node, std::string identity,
                                         std::shared_ptr<const EnvironmentValues> env, Element* parent,
                                         std::optional<Axis> axis, std::optional<Animation> animation);
    // Keeps `old` (answers null) or answers the element made in its place.
    // `node` stands where `old` does, under the same identity.
    std::unique_ptr<Element> reevaluateNode(Element& old, const std::shared_ptr<const detail::Node>& node,
                                            const std::shared_ptr<const EnvironmentValues>& env,
                                            std::optional<Axis> axis, const std::optional<Animation>& inherited,
                                            std::vector<Replacement>& replaced);
    // `old` made again with the children planned for it.
    std::unique_ptr<Element> remade(Element& old, const Plan& planned,
                                    const std::shared_ptr<const EnvironmentValues>& childEnv,
                                    const std::optional<Animation>& animation);
    // Adds the elements `view` makes at `base` + `separator` + `key` (or
    // `position`, when there is no key; lists flattened, empty views left out).
    void plan(const View& view, const std::string& base, std::string_view separator, std::string_view key,
              std::size_t position, std::optional<Axis> axis, Plan& out);
    // Runs a component's body on a copy of its value, or on the host's copy
    // it already holds (`keepValue`).
    View runBody(Element& e, const std::shared_ptr<const EnvironmentValues>& env, bool keepValue);
    View buttonBody(const Element& e, const std::shared_ptr<const EnvironmentValues>& childEnv);
    static std::shared_ptr<const EnvironmentValues> changedEnvironment(const detail::Node& node,
                                                                       const EnvironmentValues& env);
    void noteAnimationValue(const Element& e, std::optional<Animation>& animation);
    std::shared_ptr<detail::ComponentStorage> storageFor(const std::string& identity, IdentityRecord& record);

    IdentityRecords& records_;
    std::weak_ptr<bool> hostAlive_;
    std::function<void(const std::string&, std::optional<Animation>)> invalidate_;
    std::function<bool(const std::string&)> isPressed_;
    // Planned children per depth of the walk, kept for the next walk (each
    // in its own block: a deeper walk adds depths while shallower plans are read).
    std::vector<std::unique_ptr<Plan>> plans_;
    std::size_t depth_ = 0;
    std::vector<std::shared_ptr<void>> retired_;
    EnvironmentValues scratchEnvironment_;
};

}  // namespace pellucor::platform::ui
