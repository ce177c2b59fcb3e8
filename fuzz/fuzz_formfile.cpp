// The soft buttons' form file and property bags: any form file is read or
// refused with a reason; a form read is written and read again the same;
// values put into a bag come back out of its saved form.
#include "fuzz/fuzzsupport.h"

#include "softbtn/propertybag.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApplication();
    FuzzedDataProvider in(data, size);

    // A bag filled with texts, numbers and flags.
    vhost::PropertyBag bag;
    const int n = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < n; ++i) {
        const QString name = fuzz::Text(in, 16);
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: bag.SetValue(name, vabi::Variant::Text(fuzz::Text(in, 32).toStdU16String())); break;
        case 1: bag.SetValue(name, vabi::Variant::I4(in.ConsumeIntegral<int32_t>())); break;
        case 2: bag.SetValue(name, vabi::Variant::Bool(in.ConsumeBool())); break;
        case 3: bag.SetValue(name, vabi::Variant::R8(in.ConsumeFloatingPoint<double>())); break;
        default: bag.SetValue(name, vabi::Variant::I2(in.ConsumeIntegral<int16_t>())); break;
        }
    }
    vhost::PropertyBag back;
    QString error;
    FUZZ_CHECK(vhost::PropertyBag::FromJson(bag.ToJson(), &back, &error), error);
    FUZZ_CHECK(back.Names() == bag.Names(), bag.Names().join(u'|'));
    FUZZ_CHECK(QJsonDocument(back.ToJson()).toJson() == QJsonDocument(bag.ToJson()).toJson(), bag.Names().join(u'|'));

    // A form file of any bytes.
    vhost::FormDescription form;
    if (!vhost::FormDescription::FromJson(fuzz::RestBytes(in), &form, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    const QByteArray text = form.ToJson();
    vhost::FormDescription again;
    FUZZ_CHECK(vhost::FormDescription::FromJson(text, &again, &error), error);
    FUZZ_CHECK(again.ToJson() == text, QString::fromUtf8(text.left(400)));
    return 0;
}
