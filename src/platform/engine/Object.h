#pragma once
// Base of everything a Ref can point at (nodes and components). Each object owns a small shared
// control block; refs hold the block, so a destroyed object is seen as null instead of dangling.
#include <memory>
#include <stdexcept>
#include <string>

namespace qelt {

class Object;

struct ObjectLife {
    Object* object = nullptr;  // cleared when the object is destroyed
};

// Thrown when a dead or unset Ref is dereferenced. The engine catches it at every callback
// boundary and writes one log line naming the class and operation.
class MissingReference : public std::runtime_error {
  public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

class Object {
  public:
    Object() : life_(std::make_shared<ObjectLife>()) { life_->object = this; }
    virtual ~Object() { life_->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectLife>& life() const { return life_; }
    // Unique for the process; used by clone remapping and debug dumps.
    uint64_t instanceId() const { return reinterpret_cast<uint64_t>(life_.get()); }

  private:
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace qelt
