#pragma once

// A text all occurrences of one event share: one immutable copy, however
// many occurrences a rule makes, read as a string.

#include <memory>
#include <ostream>
#include <string>

namespace pellucor::kit {

class SharedEventText {
  public:
    SharedEventText() : SharedEventText(std::string()) {}
    SharedEventText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedEventText(const char* text) : SharedEventText(std::string(text)) {}

    const std::string& str() const { return *text_; }
    operator const std::string&() const { return *text_; }
    bool empty() const { return text_->empty(); }

    friend bool operator==(const SharedEventText& a, const SharedEventText& b) {
        return a.text_ == b.text_ || *a.text_ == *b.text_;
    }
    friend bool operator==(const SharedEventText& a, const std::string& b) { return *a.text_ == b; }
    friend bool operator==(const SharedEventText& a, const char* b) { return *a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedEventText& text) { return out << *text.text_; }

  private:
    std::shared_ptr<const std::string> text_;
};

}  // namespace pellucor::kit
