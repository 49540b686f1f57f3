#pragma once

#include <QString>

#include <memory>
#include <typeinfo>
#include <vector>

namespace yb {

// The name of a class and its ancestor, so that a class can be recognised by name across
// module boundaries, where class identity differs.
struct TmvClass {
    const char* Name;
    const TmvClass* Parent;
};

// The class name of a C++ object as the runtime shows it: its dynamic type without
// namespaces ("yb::TfrmSmsSend" reads "TfrmSmsSend").
QString ClassNameOf(const std::type_info& type);
template <class T>
QString ClassNameOf(const T& object) {
    return ClassNameOf(typeid(object));
}

// The root of the runtime's class-aware objects; its class is named "TObject".
class TmvObject {
public:
    virtual ~TmvObject() = default;
    static const TmvClass& StaticClass();
    virtual const TmvClass& ClassType() const { return StaticClass(); }
    QString ClassName() const { return QString::fromLatin1(ClassType().Name); }
};

// Declares the class record of a TmvObject descendant (inside its class body).
#define YB_MV_CLASS(Name, Base)                                        \
public:                                                                \
    static const ::yb::TmvClass& StaticClass() {                       \
        static const ::yb::TmvClass info{#Name, &Base::StaticClass()}; \
        return info;                                                   \
    }                                                                  \
    const ::yb::TmvClass& ClassType() const override {                 \
        return StaticClass();                                          \
    }                                                                  \
                                                                       \
private:

// Whether the class or one of its ancestors below TObject is named `name` (without case).
bool ClassNameInherits(const TmvClass& type, QStringView name);
// Whether the object is an instance of the class or of a descendant, judged by class names.
// False for a null object.
bool InheritsFromByName(const TmvObject* object, const TmvClass& type);

// The growable store behind the runtime's lists.
class TmvAbstractList : public TmvObject {
    YB_MV_CLASS(TmvAbstractList, TmvObject)

public:
    int Count() const { return static_cast<int>(items_.size()); }

protected:
    struct Entry {
        std::unique_ptr<TmvObject> owned;
        TmvObject* object = nullptr;
    };
    std::vector<Entry> items_;
};

// A list of objects. An owning list takes the objects it is given and frees them when they
// are deleted or the list goes; a list that does not own them refers to objects kept alive
// elsewhere.
class TmvObjectList : public TmvAbstractList {
    YB_MV_CLASS(TmvObjectList, TmvAbstractList)

public:
    explicit TmvObjectList(bool ownsObjects);

    bool OwnsObjects() const { return ownsObjects_; }
    TmvObject* Items(int index) const;

    // Owning list: returns the new index (the count before adding).
    virtual int Add(std::unique_ptr<TmvObject> object);
    virtual void Insert(int index, std::unique_ptr<TmvObject> object);
    // List that does not own its objects.
    virtual int Add(TmvObject& object);
    virtual void Insert(int index, TmvObject& object);
    // Takes the entry out; an owned object is handed to the caller.
    virtual std::unique_ptr<TmvObject> RemoveAt(int index);
    // Takes the entry out and frees an owned object.
    void Delete(int index);

private:
    void checkIndex(int index, bool forInsert) const;

    bool ownsObjects_;
};

}  // namespace yb
