/*
 * Parses and writes the text form of one hive: bracketed key paths, each followed by name=value
 * lines, where @ names the default value and a value is a quoted string or an expand:, multi:,
 * dword:, hex: or hex(type): form. Parse fills keys_ in file order, merging repeated sections into
 * the first one, and Serialize writes the keys back in that order with a blank line after each.
 * Key paths and value names compare without regard to case, and every public lookup passes the
 * sub-key through NormalizedKey first. Each lookup is a linear scan over the keys and their
 * entries.
 */
#include "RegistryHive.h"

#include "BackslashEscape.h"

#include <QStringList>

namespace marelkon {

namespace {

// A string value in double quotes; NUL separates the entries of a list.
QString Escaped(const QString& text) {
    return u'"' + BackslashEscaped(text, QStringView(u"\"\n\r\0", 4)) + u'"';
}

// Reads a quoted string starting at `pos` (on the opening quote); moves `pos`
// behind the closing quote. Nothing when the quote is not closed.
std::optional<QString> ReadQuoted(const QString& line, qsizetype& pos) {
    // `pos` must sit on the opening quote; anything else is not a quoted string.
    if (pos >= line.size() || line[pos] != u'"') {
        return std::nullopt;
    }
    QString out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (ch == u'"') {
            // `pos` moves only on success; on failure the caller's position is left as it was.
            pos = i + 1;
            return out;
        }
        // The escapes are undone here: \n, \r and \0 become the control characters and any other
        // escaped character, such as \" or \\, is taken as is.
        if (ch == u'\\' && i + 1 < line.size()) {
            const QChar next = line[++i];
            out += next == u'n'   ? QChar(u'\n')
                   : next == u'r' ? QChar(u'\r')
                   : next == u'0' ? QChar(u'\0')
                                  : next;
        } else {
            out += ch;
        }
    }
    return std::nullopt;
}

QString HexBytes(const QByteArray& bytes) {
    QStringList parts;
    for (const char byte : bytes) {
        // Two lowercase digits per byte, joined by commas: bytes 0x0A and 0xFF give "0a,ff".
        parts += QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0'));
    }
    return parts.join(u',');
}

std::optional<QByteArray> ParseHexBytes(QStringView text) {
    QByteArray bytes;
    // A blank list is a valid empty value; otherwise any empty part, as after a trailing comma in
    // "0a,", rejects the whole value.
    if (text.trimmed().isEmpty()) {
        return bytes;
    }
    for (const QStringView part : text.split(u',')) {
        bool ok = false;
        const uint value = part.trimmed().toUInt(&ok, 16);
        if (!ok || value > 0xFF) {
            return std::nullopt;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

QString SerializeValue(const RegistryValue& value) {
    switch (value.type) {
    case RegistryType::kString:
        return Escaped(value.text);
    case RegistryType::kExpandString:
        return QStringLiteral("expand:") + Escaped(value.text);
    case RegistryType::kMultiString: {
        QStringList parts;
        // One quoted string per entry; empty text gives multi:"", which reads back as one empty
        // entry and so as empty text again.
        for (const QString& entry : value.text.split(QChar(u'\0'))) {
            parts += Escaped(entry);
        }
        return QStringLiteral("multi:") + parts.join(u',');
    }
    case RegistryType::kDword:
        // Eight digits, zero-padded: 255 gives "dword:000000ff".
        return QStringLiteral("dword:%1").arg(value.dword, 8, 16, QLatin1Char('0'));
    case RegistryType::kBinary:
        return QStringLiteral("hex:") + HexBytes(value.binary);
    default:
        // Other types keep their number in hex without padding, e.g. type 11 gives "hex(b):"
        // followed by the bytes.
        return QStringLiteral("hex(%1):").arg(value.type, 0, 16) + HexBytes(value.binary);
    }
}

std::optional<RegistryValue> ParseValue(const QString& line, qsizetype pos) {
    RegistryValue value;
    const QStringView rest = QStringView(line).mid(pos);
    // The lambda takes its position by value, so ReadQuoted cannot move `pos` here.
    const auto quotedAt = [&](qsizetype at) {
        return ReadQuoted(line, at);
    };
    if (rest.startsWith(u'"')) {
        const auto text = quotedAt(pos);
        if (!text) {
            return std::nullopt;
        }
        value.type = RegistryType::kString;
        value.text = *text;
    } else if (rest.startsWith(u"expand:")) {
        // 7 is the length of "expand:", so the quote must follow the colon directly.
        const auto text = quotedAt(pos + 7);
        if (!text) {
            return std::nullopt;
        }
        value.type = RegistryType::kExpandString;
        value.text = *text;
    } else if (rest.startsWith(u"multi:")) {
        QStringList entries;
        qsizetype at = pos + 6;
        // Entries are quoted strings separated by single commas up to the end of the line;
        // anything else where an entry should start rejects the value, and "multi:" alone gives an
        // empty list.
        while (at < line.size()) {
            const auto entry = ReadQuoted(line, at);
            if (!entry) {
                return std::nullopt;
            }
            entries += *entry;
            if (at < line.size() && line[at] == u',') {
                ++at;
            }
        }
        value.type = RegistryType::kMultiString;
        value.text = entries.join(QChar(u'\0'));
    } else if (rest.startsWith(u"dword:")) {
        bool ok = false;
        value.type = RegistryType::kDword;
        // The digits after "dword:" must form one hexadecimal number that fits 32 bits, or the
        // line is dropped.
        value.dword = rest.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
    } else if (rest.startsWith(u"hex")) {
        // For "hex(b):" this finds the colon after the closing parenthesis, since the type number
        // holds no colon.
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0) {
            return std::nullopt;
        }
        // Plain "hex:" means binary; "hex(n):" overrides the type with the number n.
        value.type = RegistryType::kBinary;
        if (rest.startsWith(u"hex(")) {
            bool ok = false;
            value.type = rest.mid(4, rest.indexOf(u')') - 4).toUInt(&ok, 16);
            if (!ok) {
                return std::nullopt;
            }
        }
        const auto bytes = ParseHexBytes(rest.mid(colon + 1));
        if (!bytes) {
            return std::nullopt;
        }
        value.binary = *bytes;
    } else {
        return std::nullopt;
    }
    return value;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString RegistryHive::NormalizedKey(const QString& subKey) {
    QString key = subKey;
    // Forward slashes count as separators too, and only outer separators go: "/A/B/" gives "A\B",
    // while a doubled inner separator stays.
    key.replace(u'/', u'\\');
    while (key.startsWith(u'\\')) {
        key.remove(0, 1);
    }
    while (key.endsWith(u'\\')) {
        key.chop(1);
    }
    return key;
}

RegistryHive RegistryHive::Parse(const QString& text) {
    RegistryHive hive;
    Key* current = nullptr;
    // Splitting on \n alone works for CRLF text as well, since trimming removes the \r.
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        // Blank lines and lines starting with ';' are comments.
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated section joins the first key that matches without regard to case and keeps
            // that key's first spelling.
            const QString path = NormalizedKey(line.mid(1, line.size() - 2));
            current = hive.FindKey(path);
            if (current == nullptr) {
                hive.keys_.append(Key{path, {}});
                current = &hive.keys_.last();
            }
            continue;
        }
        // Value lines before any section belong to no key and are dropped.
        if (current == nullptr) {
            continue;
        }
        QString name;
        qsizetype pos = 0;
        // '@' marks the default value, stored under an empty name.
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const auto quoted = ReadQuoted(line, pos);
            if (!quoted) {
                continue;
            }
            name = *quoted;
        }
        // The '=' must follow the name directly: "\"x\" = 1" is skipped.
        if (pos >= line.size() || line[pos] != u'=') {
            continue;
        }
        // A repeated name is appended again; Value and SetValue act on the first one only.
        if (const auto value = ParseValue(line, pos + 1)) {
            current->entries.append(Entry{name, *value});
        }
    }
    return hive;
}

QString RegistryHive::Serialize() const {
    QString text;
    for (const Key& key : keys_) {
        text += u'[' + key.path + QStringLiteral("]\n");
        for (const Entry& entry : key.entries) {
            // An empty name is written as @, so a value named "" and the default value are one and
            // the same.
            text += (entry.name.isEmpty() ? QStringLiteral("@") : Escaped(entry.name)) + u'=' +
                    SerializeValue(entry.value) + u'\n';
        }
        text += u'\n';
    }
    return text;
}

RegistryHive::Key* RegistryHive::FindKey(const QString& path) {
    for (Key& key : keys_) {
        if (SameName(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

const RegistryHive::Key* RegistryHive::FindKey(const QString& path) const {
    // The const overload reuses the non-const search, which only reads keys_.
    return const_cast<RegistryHive*>(this)->FindKey(path);
}

bool RegistryHive::KeyExists(const QString& subKey) const {
    const QString path = NormalizedKey(subKey);
    if (path.isEmpty()) {
        // An empty path after normalization names the root, which always exists.
        return true; // the root itself
    }
    const QString prefix = path + u'\\';
    for (const Key& key : keys_) {
        // A key also exists when only a deeper key is stored: "A" exists if "A\B" is listed, while
        // the backslash in the prefix keeps "AB" from matching.
        if (SameName(key.path, path) || key.path.startsWith(prefix, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

std::optional<RegistryValue> RegistryHive::Value(const QString& subKey, const QString& name) const {
    const Key* key = FindKey(NormalizedKey(subKey));
    if (key == nullptr) {
        return std::nullopt;
    }
    for (const Entry& entry : key->entries) {
        if (SameName(entry.name, name)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

void RegistryHive::SetValue(const QString& subKey, const QString& name,
                            const RegistryValue& value) {
    const QString path = NormalizedKey(subKey);
    Key* key = FindKey(path);
    if (key == nullptr) {
        // Only the key itself is added, with no entries for its parents; KeyExists still finds the
        // parents through the prefix test.
        keys_.append(Key{path, {}});
        key = &keys_.last();
    }
    for (Entry& entry : key->entries) {
        if (SameName(entry.name, name)) {
            entry.value = value;
            return;
        }
    }
    // A new name goes after the key's existing entries, so it is written last.
    key->entries.append(Entry{name, value});
}

bool RegistryHive::RemoveValue(const QString& subKey, const QString& name) {
    Key* key = FindKey(NormalizedKey(subKey));
    if (key == nullptr) {
        return false;
    }
    for (qsizetype i = 0; i < key->entries.size(); ++i) {
        if (SameName(key->entries[i].name, name)) {
            // Only the first match goes; the key remains even when it is left empty.
            key->entries.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace marelkon
