// The form description the program holds for its controls: per control its
// name, class, place and size, and a property bag with the control's saved
// properties. Kept as JSON text (pictures as PNG), saved atomically.
#pragma once

#include "softbtn/vantrellis_abi.h"
#include "softbtn/vantrellis_util.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vhost {

// Named values, in the order they were first written. It serves a control
// as its IPropertyBag while the control loads or saves; the bag is owned by
// its holder and is never kept by the control. Objects written into it
// (pictures, fonts) are stored as copies, so the bag holds nothing of the
// control library.
class PropertyBag final : public vabi::HeldComObject<vabi::NoModule, vabi::IPropertyBag> {
public:
    PropertyBag() = default;
    PropertyBag(const PropertyBag& o) : entries_(o.entries_) {}
    PropertyBag& operator=(const PropertyBag& o)
    {
        entries_ = o.entries_;
        return *this;
    }
    virtual ~PropertyBag() = default;

    // IPropertyBag
    vabi::HRESULT Read(const char16_t* name, vabi::VARIANT* value) override;
    vabi::HRESULT Write(const char16_t* name, const vabi::VARIANT* value) override;

    QStringList Names() const;
    bool Contains(const QString& name) const;
    // The stored value (empty when missing).
    vabi::Variant Value(const QString& name) const;
    // Stores a value (objects are copied as for Write). A value without a
    // name is not kept.
    void SetValue(const QString& name, const vabi::Variant& value);
    bool Remove(const QString& name);
    void Clear() { entries_.clear(); }
    bool IsEmpty() const { return entries_.empty(); }

    QJsonArray ToJson() const;
    static bool FromJson(const QJsonArray& json, PropertyBag* out, QString* error);

private:
    std::vector<std::pair<QString, vabi::Variant>> entries_;
};

struct ControlDescription {
    QString name;         // the control's name, e.g. "SoftBtn1"
    int index = -1;       // index in a control array, -1 for a single control
    QString classId;      // ProgID or "{CLSID}"
    int left = 0;         // place and size on the form, in twips
    int top = 0;
    int width = 0;        // 0: the control's own size
    int height = 0;
    PropertyBag properties;
};

class FormDescription {
public:
    QString name;
    std::vector<ControlDescription> controls;

    // The control of that name (and index); nullptr when there is none.
    ControlDescription* Find(const QString& controlName, int index = -1);
    const ControlDescription* Find(const QString& controlName, int index = -1) const;

    QByteArray ToJson() const;
    static bool FromJson(const QByteArray& json, FormDescription* out, QString* error = nullptr);
    bool Load(const QString& path, QString* error = nullptr);
    bool Save(const QString& path, QString* error = nullptr) const;
};

}  // namespace vhost
