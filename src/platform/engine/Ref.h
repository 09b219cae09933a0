#pragma once
// Ref<T>: a weak, checked handle to a node or component. A dead or unset ref compares equal to
// null; dereferencing it throws MissingReference naming the field it was loaded into.
#include <memory>
#include <string>

#include "platform/engine/Object.h"

namespace qelt {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { reset(object); }

    void reset(T* object) {
        if (object)
            life_ = static_cast<const Object*>(object)->life();
        else
            life_.reset();
    }
    Ref& operator=(T* object) {
        reset(object);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        life_.reset();
        return *this;
    }

    // The object, or nullptr when unset or destroyed.
    T* get() const {
        if (!life_ || !life_->object) return nullptr;
        return static_cast<T*>(life_->object);
    }
    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

    // The field name a loader gave this ref, used in the MissingReference text.
    void setFieldName(const char* name) { fieldName_ = name; }
    const char* fieldName() const { return fieldName_; }

  private:
    T* checked() const {
        T* p = get();
        if (!p) {
            std::string name = fieldName_ ? fieldName_ : "reference";
            throw MissingReference(name + (life_ ? " has been destroyed" : " is not set"));
        }
        return p;
    }

    std::shared_ptr<ObjectLife> life_;
    const char* fieldName_ = nullptr;
};

}  // namespace qelt
