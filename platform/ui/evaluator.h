#pragma once

// Evaluation: turns view descriptions into elements. Bodies of views of one's
// own run here with their storage (kept in the identity's record), button
// styles make their bodies, sheets add their content, and a geometry reader's
// content is made once layout knows its size.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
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

  private:
    void evaluateInto(const View& view, std::string identity, const std::shared_ptr<const EnvironmentValues>& env,
                      Element* parent, std::optional<Axis> axis, const std::optional<Animation>& animation,
                      std::vector<std::unique_ptr<Element>>& out);
    std::unique_ptr<Element> evaluateNode(const std::shared_ptr<const detail::Node>& node, std::string identity,
                                          std::shared_ptr<const EnvironmentValues> env, Element* parent,
                                          std::optional<Axis> axis, std::optional<Animation> animation);
    void evaluateComponent(Element& e, const std::shared_ptr<const EnvironmentValues>& env, std::optional<Axis> axis,
                           const std::optional<Animation>& animation);
    std::shared_ptr<detail::ComponentStorage> storageFor(const std::string& identity);

    IdentityRecords& records_;
    std::weak_ptr<bool> hostAlive_;
    std::function<void(const std::string&, std::optional<Animation>)> invalidate_;
    std::function<bool(const std::string&)> isPressed_;
};

}  // namespace pellucor::platform::ui
