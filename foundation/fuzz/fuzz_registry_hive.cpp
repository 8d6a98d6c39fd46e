// A registry hive file as anyone may have written it. Properties: parsing
// never fails; what is read is written back in a form that reads the same
// (parse, write, parse, write gives the same text twice); a value written
// into any hive reads back unchanged.
#include "RegistryHive.h"
#include "marelkon/fuzzing/FuzzInput.h"

#include <QtEndian>

using marelkon::RegistryHive;
using marelkon::RegistryValue;
using marelkon::fuzzing::FuzzInput;

namespace {

bool SameValue(const RegistryValue& a, const RegistryValue& b) {
    return a.type == b.type && a.text == b.text && a.dword == b.dword && a.binary == b.binary;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // Key, name and value of one written value first, the hive text after.
    const QString key = QString::fromUtf8(input.Piece('\n'));
    const QString name = QString::fromUtf8(input.Piece('\n'));
    const QByteArray content = input.Piece('\n');
    const int type = input.Below(5);
    const QString text = QString::fromUtf8(input.Rest());

    RegistryHive hive = RegistryHive::Parse(text);
    const QString written = hive.Serialize();
    RegistryHive again = RegistryHive::Parse(written);
    FUZZ_CHECK(again.Serialize() == written);

    RegistryValue value;
    switch (type) {
    case 0:
        value.text = QString::fromUtf8(content);
        break;
    case 1:
        value.type = marelkon::RegistryType::kExpandString;
        value.text = QString::fromUtf8(content);
        break;
    case 2:
        value.type = marelkon::RegistryType::kDword;
        value.dword = qFromUnaligned<quint32>(content.leftJustified(4, '\0').constData());
        break;
    case 3:
        value.type = marelkon::RegistryType::kBinary;
        value.binary = content;
        break;
    default:
        value.type = marelkon::RegistryType::kMultiString;
        value.text = QString::fromUtf8(content);
        break;
    }
    // The programs name their keys themselves: one line, not empty.
    if (RegistryHive::NormalizedKey(key).isEmpty() || key.contains(u'\n') || key.contains(u'\r')) {
        return 0;
    }
    again.SetValue(key, name, value);
    const RegistryHive reread = RegistryHive::Parse(again.Serialize());
    const std::optional<RegistryValue> back = reread.Value(key, name);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(SameValue(*back, value));
    FUZZ_CHECK(reread.KeyExists(key));
    return 0;
}
