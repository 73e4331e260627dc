#pragma once

#include <QIcon>
#include <QString>

// One palette entry a tool module offers: the class name its CreateTool
// accepts, the button text, a description and the icon.
class MarkToolBaseInfo
{
public:
    MarkToolBaseInfo() = default;
    virtual ~MarkToolBaseInfo() = default;

    void SetClassName(const QString& name) { m_strClassName = name; }
    QString GetToolClassName() const { return m_strClassName; }
    void SetToolName(const QString& name) { m_strToolName = name; }
    QString GetToolName() const { return m_strToolName; }
    void SetToolDesc(const QString& desc) { m_strDesc = desc; }
    QString GetToolDesc() const { return m_strDesc; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    QIcon GetIcon() const { return m_icon; }

private:
    QString m_strClassName;
    QString m_strToolName;
    QString m_strDesc;
    QIcon m_icon;
};
