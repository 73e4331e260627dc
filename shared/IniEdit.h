#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

class QTextCodec;

namespace WholeFile {

// The text of an INI file as Qt's settings read it, edited key by key in
// memory: a key set takes the place of its own line or joins its section, a
// key removed loses its lines, and every other byte stays where it was
// (comments and order included). Values are written as Qt's settings write
// them, so any reader of the file takes them back unchanged.
class IniEdit
{
public:
    // codec: the settings' text codec ("UTF-8"); an unknown one writes
    // characters beyond ASCII as escapes.
    IniEdit(const QByteArray& text, const QByteArray& codec);

    // Keys as Qt's settings name them: "Section/key", or "key" in the
    // general section.
    void Set(const QString& key, const QVariant& value);
    void Remove(const QString& key);
    // The keys set, by their normal names, and the keys removed.
    const QMap<QString, QVariant>& SetValues() const { return m_set; }
    const QSet<QString>& RemovedKeys() const { return m_removed; }

    // The edited text; false (failure says why) for a value of a type Qt's
    // settings write in a form this does not know.
    bool Result(QByteArray& text, QString* failure) const;

    // A key as Qt's settings normalise it: no empty parts between slashes.
    static QString NormalKey(const QString& key);

private:
    QByteArray m_text;
    QTextCodec* m_codec;
    QMap<QString, QVariant> m_set;
    QSet<QString> m_removed;
};

} // namespace WholeFile
