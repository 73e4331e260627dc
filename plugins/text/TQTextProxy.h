#pragma once

#include <QString>
#include <QtGlobal>

class QTextStream;
class TQTextVar;

// Owns one part of a variable text, with value semantics: a copy holds a
// clone. Empty only when a read met a class-name line that names no part.
class TQTextProxy
{
public:
    // A new constant part "TEXT".
    TQTextProxy();
    // Takes ownership; null gives an empty handle.
    explicit TQTextProxy(TQTextVar* part);
    TQTextProxy(const TQTextProxy& other);
    TQTextProxy(TQTextProxy&& other) noexcept;
    TQTextProxy& operator=(const TQTextProxy& other);
    TQTextProxy& operator=(TQTextProxy&& other) noexcept;
    ~TQTextProxy();

    void Delete();
    bool IsEmpty() const { return m_pVar == nullptr; }
    // A new clone owned by the caller, or null for an empty handle.
    TQTextVar* CloneData() const;
    TQTextVar* operator->() { return m_pVar; }
    const TQTextVar* operator->() const { return m_pVar; }

    void Save(QTextStream& stream) const;
    // Replaces the part by the one read; className receives the line of a
    // part kind that does not exist (the handle is then empty).
    void Read(QTextStream& stream, QString* className = nullptr);

private:
    TQTextVar* m_pVar = nullptr;
};
Q_DECLARE_TYPEINFO(TQTextProxy, Q_MOVABLE_TYPE);
