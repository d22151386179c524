#pragma once

// What one change of a shared document came to: written, nothing to change
// (the stored state already was the result), or refused by the store, with
// its reason as one sentence that names the document. Callers tell the
// last two apart: only a refusal is a failure.

#include <string>
#include <utility>

namespace pellucor::kit {

class SharedDocumentOutcome {
  public:
    static SharedDocumentOutcome written() { return SharedDocumentOutcome(Kind::written, {}); }
    static SharedDocumentOutcome unchanged() { return SharedDocumentOutcome(Kind::unchanged, {}); }
    static SharedDocumentOutcome refused(std::string sentence) {
        return SharedDocumentOutcome(Kind::refused, std::move(sentence));
    }

    bool isWritten() const { return kind_ == Kind::written; }
    bool isRefused() const { return kind_ == Kind::refused; }
    // Empty unless refused.
    const std::string& refusal() const { return refusal_; }
    // True when the file was written.
    explicit operator bool() const { return isWritten(); }

  private:
    enum class Kind { written, unchanged, refused };
    SharedDocumentOutcome(Kind kind, std::string refusal) : kind_(kind), refusal_(std::move(refusal)) {}

    Kind kind_;
    std::string refusal_;
};

}  // namespace pellucor::kit
