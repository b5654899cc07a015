#pragma once
// The root of every data-library object: a reference count and the library's own class identity.
//
// An object starts with count 0. A holder that keeps a pointer calls ref() and, when it lets go,
// unref(); the unref() that brings the count to 0 deletes the object. DvPtr<T> does this for a
// holder. Counts are atomic, so objects may be shared by threads that each hold their own
// references (a value type that the blocks of several threads use); anything else about an
// object is for one thread at a time.
//
// Class identity: every class derived from DvBase has a static type record `_typeInfo` whose
// value is the address of its base's record (DvBase's holds null). getTypeId() answers the
// record of the object's class, isSubClass() walks the links. Code branches on kinds of objects
// (is this value type a string type?) through these records, not through the language's RTTI.

#include <atomic>
#include <cstdint>
#include <utility>

class DvRef {
 public:
  DvRef() = default;
  DvRef(const DvRef&) = delete;
  DvRef& operator=(const DvRef&) = delete;
  virtual ~DvRef() = default;

  void ref() { refCount_.fetch_add(1, std::memory_order_relaxed); }
  void unref() {
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  [[nodiscard]] std::int32_t refCount() const { return refCount_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::int32_t> refCount_ = 0;
};

/// Holds one reference to a DvRef object; null is allowed.
template <class T>
class DvPtr {
 public:
  DvPtr() = default;
  DvPtr(std::nullptr_t) {}
  DvPtr(T* p) : p_(p) {
    if (p_) p_->ref();
  }
  DvPtr(const DvPtr& o) : DvPtr(o.p_) {}
  DvPtr(DvPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  DvPtr(const DvPtr<U>& o) : DvPtr(o.get()) {}
  ~DvPtr() {
    if (p_) p_->unref();
  }
  DvPtr& operator=(DvPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  void reset(T* p = nullptr) { *this = DvPtr(p); }
  /// Gives up the reference without dropping it; the caller owns it.
  T* release() { return std::exchange(p_, nullptr); }

  [[nodiscard]] T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const DvPtr& a, const DvPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const DvPtr& a, const T* b) { return a.p_ == b; }

 private:
  T* p_ = nullptr;
};

/// A new object held by a DvPtr (count 1).
template <class T, class... Args>
DvPtr<T> dvMake(Args&&... args) {
  return DvPtr<T>(new T(std::forward<Args>(args)...));
}

/// A class type record. Its address is the class's identity; `base` links to the base's record.
struct DvTypeInfo {
  const DvTypeInfo* base;
};

class DvBase : public DvRef {
 public:
  static constexpr DvTypeInfo _typeInfo{nullptr};

  /// The display name of the object's class; static text.
  [[nodiscard]] virtual const char* typeName() const = 0;
  [[nodiscard]] virtual const DvTypeInfo* getTypeId() const { return &_typeInfo; }
  [[nodiscard]] virtual bool isSameType(const DvBase* other) const {
    return other && other->getTypeId() == getTypeId();
  }
  /// True when `typeId` is the record of this object's class or of one of its ancestors.
  [[nodiscard]] bool isSubClass(const DvTypeInfo* typeId) const {
    for (const DvTypeInfo* r = getTypeId(); r; r = r->base)
      if (r == typeId) return true;
    return false;
  }
  /// Shorthand: isSubClass(&T::_typeInfo).
  template <class T>
  [[nodiscard]] bool is() const {
    return isSubClass(&T::_typeInfo);
  }
  /// Exactly of class T (not a subclass).
  template <class T>
  [[nodiscard]] bool isExactly() const {
    return getTypeId() == &T::_typeInfo;
  }
};

/// Gives a class its type record, linked to `RecordBase`'s, and its display name.
#define DV_CLASS_LINKED(Class, RecordBase, Name)                       \
 public:                                                               \
  static constexpr DvTypeInfo _typeInfo{&RecordBase::_typeInfo};       \
  static const char* classTypeName() { return Name; }                  \
  [[nodiscard]] const char* typeName() const override { return Name; } \
  [[nodiscard]] const DvTypeInfo* getTypeId() const override { return &_typeInfo; }

#define DV_CLASS(Class, Base, Name) DV_CLASS_LINKED(Class, Base, Name)

/// The object as a T when it is a T or derived from it, else null.
template <class T, class U>
T* dvCast(U* object) {
  return object && object->isSubClass(&T::_typeInfo) ? static_cast<T*>(object) : nullptr;
}
template <class T, class U>
const T* dvCast(const U* object) {
  return object && object->isSubClass(&T::_typeInfo) ? static_cast<const T*>(object) : nullptr;
}
