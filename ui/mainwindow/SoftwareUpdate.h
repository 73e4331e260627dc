#pragma once

#include "BoundedDownload.h"

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;
class QWidget;

// Looks below folder for a plain file named exactly name (case counts), the
// way a USB drive is searched (see DriveSearch): true and its full path in
// found for the first in search order; false and found unchanged otherwise.
bool SearchFiles(const QString& folder, const QString& name, QString& found);

// The program's update of itself: from a package on a USB drive or, when no
// drive holds one, from the update server when it offers a newer version.
// A package is installed only when its detached signature (the package's
// name + ".sig", beside it on the drive and on the server) verifies under the
// maker's key. It is copied into a work folder beside the install folder
// first, and that copy is checked and unpacked there; the files move into
// place by renames only when the unpacking succeeded, and a file that cannot
// be placed puts back every file replaced before it, so a failed update
// leaves the installed program as it was. The checking, unpacking and moving
// run on a worker while the GUI thread goes on serving its timers; every box
// is shown with the parent given. GUI thread only.
class SoftwareUpdate
{
public:
    struct Limits {
        BoundedDownload::Limits version;
        BoundedDownload::Limits head;
        BoundedDownload::Limits signature;
        BoundedDownload::Limits package;
        int unpackMs;
    };
    static const Limits kLimits;

    // The server's version counts as newer: the first position where the two
    // numbers differ decides (a part that is no number counts as 0); texts
    // with different numbers of parts never do.
    static bool CompareVersion(const QString& own, const QString& server);

    // By board type: the package's file name, and its folder on the server
    // (slashes at both ends); empty for a board without updates.
    static QString PackageName();
    static QString ServerFolder();
    // The downloaded package: "update.zip" in the system's temporary folder.
    static QString TemporaryPackage();
    // The server's version: the first line of the version file's text,
    // which ends at its first zero byte.
    static QString VersionLine(const QByteArray& body);

    enum InstallResult { Installed, BadSignature, UnpackFailed };
    // Copies, verifies and installs the package into the seam's install
    // folder; runs in the calling thread.
    static InstallResult Install(const QString& package, const QByteArray& signature, int unpackMs);

    SoftwareUpdate(QWidget* parent, QNetworkAccessManager* manager, const Limits& limits = kLimits);

    // The whole update with its boxes. ownVersion becomes the server's after
    // a server update. True when a package was installed and the operator
    // asked for the device to restart.
    bool Run(QString& ownVersion);

private:
    bool FromServer(QString& ownVersion);
    // Downloads the package and its signature; false after the box.
    bool Download(const QUrl& package, QByteArray& signature);
    // Install() on the worker, then the box of a failure.
    bool InstallShown(const QString& package, const QByteArray& signature);
    bool AskRestart();
    void Fail(const char* text);

    QWidget* m_pParent;
    QNetworkAccessManager* m_pManager;
    Limits m_limits;
};
