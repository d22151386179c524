#pragma once

// One open shared document: a named JSON file that every application of the
// maker reads and writes. Writers serialise on the document's lock file and
// always change the newest stored state (read, change, write under the lock);
// each write raises a revision number and is announced on the distributed
// centre, and every open copy reloads when the stored revision differs from
// the one it last saw. Lives on the main thread.
//
// `Value` offers `static std::optional<Value> fromJson(const Json&)` (none
// makes the file unreadable), `Json toJson() const` and `==`.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/shared/shared_document_file.h"
#include "kit/shared/shared_document_outcome.h"
#include "kit/shared/shared_documents.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

template <typename Value>
class SharedDocument : public std::enable_shared_from_this<SharedDocument<Value>> {
  public:
    struct Stored {
        std::int64_t revision = 0;
        Value value;
    };
    using Legacy = std::function<std::optional<Value>()>;
    using ChangeHandler = std::function<void(const Value& oldValue, const Value& newValue)>;

    // Reads the file, seeds it once from `legacy` when nothing was ever
    // stored, and starts listening for other applications' writes.
    static std::shared_ptr<SharedDocument> create(std::string name, Value fallback, Legacy legacy = {}) {
        std::shared_ptr<SharedDocument> document(new SharedDocument(std::move(name), std::move(fallback)));
        document->open(std::move(legacy));
        return document;
    }

    ~SharedDocument() {
        if (center_) center_->removeObserver(observer_);
    }
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;

    const std::string& name() const { return name_; }
    const Value& value() const { return value_.value(); }
    // Subscribe for the value and for the announcement before it changes.
    platform::Published<Value>& published() { return value_; }
    const Value& fallback() const { return fallback_; }
    std::int64_t revision() const { return revision_; }
    const std::string& url() const { return file_.path(); }
    const std::string& lockURL() const { return file_.lockPath(); }

    // Called after the value changed through update or reload.
    ChangeHandler onChange;

    // Applies `transform` to the newest stored value (or the fallback) under
    // the lock and writes the result. Unchanged when the result is what was
    // stored. Refused, logged once, when the lock is not had in time, the
    // file is there but cannot be read, or the result cannot be stored or
    // would be larger than a reader reads:
    // nothing is ever written without the lock or over such a file.
    SharedDocumentOutcome update(const std::function<void(Value&)>& transform) {
        auto keepAlive = this->shared_from_this();
        const Value old = value();
        auto outcome = write(transform, false);
        if (!(value() == old) && onChange) onChange(old, value());
        if (outcome.isWritten()) SharedDocuments::postChange(name_);
        return outcome;
    }

    // Why the document's file is there but cannot be read, as of the last
    // look at it (opening, reload or update); none when it reads or nothing
    // is stored. Every change is refused while it holds.
    const std::optional<std::string>& unreadable() const { return unreadable_; }

    // Where this copy has set undecodable files aside since the last call,
    // so whoever caused it can say so once.
    std::vector<std::string> takeSetAside() { return std::exchange(setAside_, {}); }

    // Adopts the stored state when its revision differs from ours.
    void reload() {
        auto loaded = load(false);
        if (!loaded.stored || loaded.stored->revision == revision_) return;
        revision_ = loaded.stored->revision;
        if (loaded.stored->value == value()) return;
        const Value old = value();
        value_.set(std::move(loaded.stored->value));
        if (onChange) onChange(old, value());
    }

  private:
    SharedDocument(std::string name, Value fallback)
        : name_(std::move(name)),
          fallback_(std::move(fallback)),
          value_(fallback_),
          file_(SharedDocuments::folder(), name_) {}

    struct Loaded {
        std::optional<Stored> stored;
        // Why the file must never be written over, when it must not: it
        // cannot be read, or it does not decode and cannot be set aside.
        std::optional<std::string> stuck;
    };

    Loaded load(bool lockHeld) {
        auto loaded = loadOnce(lockHeld);
        unreadable_ = loaded.stuck;
        return loaded;
    }

    Loaded loadOnce(bool lockHeld) {
        // A second round reads whatever replaced a file that was set aside.
        for (int round = 0; round < 2; ++round) {
            auto read = file_.read();
            if (read.found == SharedDocumentFile::Found::nothing) return {};
            if (read.found == SharedDocumentFile::Found::unreadable) return {std::nullopt, read.problem};
            if (read.found == SharedDocumentFile::Found::contents) {
                if (auto envelope = parseEnvelope(read.bytes))
                    if (auto value = Value::fromJson(envelope->value))
                        return {Stored{envelope->revision, std::move(*value)}, std::nullopt};
            }
            auto setAside = file_.setAside(read, lockHeld);
            if (!setAside)
                return {std::nullopt, "its unreadable file cannot be set aside: " + setAside.error().message};
            if (*setAside) setAside_.push_back(std::move(**setAside));
        }
        return {};
    }

    // Takes on a stored state; a refusal logged before no longer holds.
    void adopt(std::int64_t revision, Value value) {
        refusal_.reset();
        revision_ = revision;
        value_.set(std::move(value));
    }

    // A write that cannot happen is logged once, not at every update, until
    // a write goes through again.
    SharedDocumentOutcome refuse(std::string why) {
        if (refusal_ != why) SharedDocumentFile::log().error(why);
        refusal_ = why;
        return SharedDocumentOutcome::refused(std::move(why));
    }
    std::string notChanged(const std::string& why) const { return name_ + " not changed: " + why; }
    std::string lockRefusal(const platform::OSError& error) const {
        if (error.code == EWOULDBLOCK) return "the shared document \"" + name_ + "\" is busy: another process holds it";
        if (error.code == ECANCELED) return notChanged("the wait for its lock was interrupted");
        return notChanged("its lock cannot be taken: " + error.message);
    }

    // Read-modify-write under the lock, never without it. With
    // `onlyWhenUnstored` (seeding), a state another application stored
    // meanwhile is adopted instead.
    SharedDocumentOutcome write(const std::function<void(Value&)>& transform, bool onlyWhenUnstored) {
        if (!file_.isUsable()) return SharedDocumentOutcome::refused(notChanged("its name is not a plain file name"));
        auto lock = file_.lock();
        // The folder is made at opening; one that is not there says why it
        // could not be made, or is made now.
        if (!lock && (lock.error().code == ENOENT || lock.error().code == ENOTDIR)) {
            if (auto made = SharedDocuments::makeFolder(); !made) return refuse(notChanged(made.error()));
            lock = file_.lock();
        }
        if (!lock) return refuse(lockRefusal(lock.error()));
        auto loaded = load(true);
        if (loaded.stuck) return refuse(notChanged(*loaded.stuck));
        const bool fileExists = loaded.stored.has_value();
        Stored working = fileExists ? std::move(*loaded.stored) : Stored{0, fallback_};
        if (onlyWhenUnstored && working.revision != 0) {
            adopt(working.revision, std::move(working.value));
            return SharedDocumentOutcome::unchanged();
        }
        Value candidate = working.value;
        transform(candidate);
        if (candidate == working.value && fileExists) {
            adopt(working.revision, std::move(working.value));
            return SharedDocumentOutcome::unchanged();
        }
        if (working.revision == std::numeric_limits<std::int64_t>::max())
            return refuse(notChanged("its revision is the largest there is"));
        auto bytes = encodeEnvelope(working.revision + 1, candidate.toJson());
        if (!bytes) return refuse(notChanged("its new state cannot be written as JSON"));
        // A file past the read bound would be set aside by its next reader,
        // losing the whole document for one change.
        if (bytes->size() > SharedDocumentFile::maxBytes)
            return refuse(
                notChanged("it would be larger than " + std::to_string(SharedDocumentFile::maxBytes >> 20) + " MiB"));
        if (auto replaced = file_.replace(*bytes); !replaced) return refuse(notChanged(replaced.error().message));
        adopt(working.revision + 1, std::move(candidate));
        return SharedDocumentOutcome::written();
    }

    void open(Legacy legacy) {
        if (auto loaded = load(false); loaded.stored) {
            adopt(loaded.stored->revision, std::move(loaded.stored->value));
        } else if (legacy && !loaded.stuck) {
            if (auto seed = legacy()) {
                value_.set(*seed);
                write([&](Value& value) { value = *seed; }, true);
            }
        }
        center_ = SharedDocuments::notificationCenter();
        std::weak_ptr<SharedDocument> weak = this->shared_from_this();
        observer_ = center_->addObserver(std::string(SharedDocuments::changedNotification), std::nullopt,
                                         [weak](const platform::DistributedNotification& notification) {
                                             auto document = weak.lock();
                                             if (!document || !notification.object) return;
                                             if (*notification.object == SharedDocuments::documentKey(document->name_))
                                                 document->reload();
                                         });
    }

    std::string name_;
    Value fallback_;
    platform::Published<Value> value_;
    SharedDocumentFile file_;
    std::int64_t revision_ = 0;
    std::optional<std::string> refusal_;
    std::optional<std::string> unreadable_;
    std::vector<std::string> setAside_;
    std::shared_ptr<platform::DistributedNotificationCenter> center_;
    platform::DistributedNotificationCenter::Token observer_{};
};

}  // namespace pellucor::kit
