/*
 * Helpers for letting the mail side look up forwarding in the store. One builds the statement that
 * creates a forwarding view, which maps each live address to its account as the target. The other
 * makes an SQLite database file readable by a chosen group.
 */
#include "dienst/store/MailLookup.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnpost::service {

QString ForwardingViewStatement(bool sqlite) {
    // The date condition is evaluated whenever the view is queried, so expired addresses drop out
    // each day without the view being rewritten. SQLite takes the date in local time.
    if (sqlite) {
        return QStringLiteral(
            "CREATE VIEW IF NOT EXISTS forwarding AS SELECT address, account AS target "
            "FROM addresses WHERE expiry_date IS NULL OR expiry_date >= date('now', 'localtime')");
    }
    // PostgreSQL knows no CREATE VIEW IF NOT EXISTS; a view that exists is
    // left alone, so that instances starting together do not race on it.
    return QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_views WHERE viewname = 'forwarding' "
        "AND schemaname = current_schema()) THEN CREATE VIEW forwarding AS SELECT address, "
        "account AS target FROM addresses WHERE expiry_date IS NULL OR expiry_date >= "
        "to_char(CURRENT_DATE, 'YYYY-MM-DD'); END IF; END $$");
}

bool ShareDatabaseWithGroup(const QString& file, const QString& group, QString* error) {
    const QByteArray name = group.toUtf8();
    const struct group* entry = ::getgrnam(name.constData());
    if (entry == nullptr) {
        *error = QStringLiteral("Die Gruppe \"%1\" gibt es nicht (lookup-group).").arg(group);
        return false;
    }
    // The main file is always changed. The `-wal` and `-shm` side files are changed only when they
    // exist at the moment of the call.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QByteArray path = QFile::encodeName(file + suffix);
        if (!suffix.isEmpty() && ::access(path.constData(), F_OK) != 0) {
            continue; // not in WAL mode yet, or closed
        }
        // A user id of -1 leaves the owner as it is and changes only the group. The mode is 0640:
        // the owner reads and writes, the group only reads.
        if (::chown(path.constData(), static_cast<uid_t>(-1), entry->gr_gid) != 0 ||
            ::chmod(path.constData(), S_IRUSR | S_IWUSR | S_IRGRP) != 0) {
            *error = QStringLiteral("\"%1\" lässt sich der Gruppe \"%2\" nicht lesbar machen: %3")
                         .arg(file + suffix, group, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

} // namespace tarnpost::service
