// Which status texts a screen reader speaks. The results of commands, errors,
// "Bitte warten ..." and "Keine Verbindung ..." are spoken; the transfer's
// own steps ("Starte Anfrage ...", "Erhalte Daten ... (n byte)", "OK") only
// show, since every request passes them and its result follows at once.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnpost {

[[nodiscard]] bool IsSpokenStatusText(const QString& text);

// The account report as it is spoken when the page "Konto" shows it: its
// first paragraph ("Ihr aktueller Tarnpost-Status: ..." or the log-on
// problem) on one line; the rest is read on the page.
[[nodiscard]] QString SpokenAccountReport(const QString& report);

// The results a command and the requests that follow it said in turn, as
// one text to speak once the last request has ended: "Adresse gelöscht."
// then "Liste erneuert." is spoken as "Adresse gelöscht. Liste erneuert.";
// a text said again right after itself is spoken once.
class SpokenResults {
public:
    void Add(const QString& text);
    // The text to speak, and empty again.
    [[nodiscard]] QString Take();

private:
    QStringList texts_;
};

} // namespace tarnpost
