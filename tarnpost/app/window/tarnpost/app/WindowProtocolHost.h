// The main window as the service protocol sees it (ProtocolHost): every call
// is handed to the part of the window that owns it, the status bar, a page,
// the lists, the purpose notes or the window's life. The platform calls
// (boxes, clipboard, browser, events) keep the foundation's defaults.
#pragma once

#include "tarnpost/protocol/ProtocolHost.h"

namespace tarnpost {

class MainWindow;

class WindowProtocolHost final : public ProtocolHost {
public:
    explicit WindowProtocolHost(MainWindow& window)
        : window_(window) {}

    void SetStatusText(const QString& text) override;
    bool AgeStatusLine() override;
    void ShowProgressRow(const ProgressRow& row) override;

    void ShowPage(int tab) override;
    int RequestedTab() override;
    bool QuitRequested() override;
    void QuitApplication() override;
    void CloseDown() override;
    void EndProgram() override;

    QString MainAddressText() override;
    QString PasswordText() override;
    bool PasswordReady() override;
    void SetMainAddressText(const QString& address) override;
    void ClearPasswordText() override;
    void SetAccountReportText(const QString& text) override;

    ProxyFields ProxySettings() override;

    NewAddressInput NewAddressValues() override;
    void SetPurposeNote(const QString& address, const QString& purpose) override;
    void ShowCreatedNotice(const QString& text) override;
    void AddressCreated(const QString& address) override;

    QString SelectedChangeAddress() override;
    QString ChangeExpiryWireDate() override;

    void FillAddressListView(AddressListView view, const QString& addressList,
                             QString& notDeletedAddresses) override;
    void SaveMenuAddresses(const QString& addressList) override;
    QList<DeleteListRow> DeleteListRows() override;
    void RemoveDeleteListRow(qsizetype position) override;

private:
    MainWindow& window_;
};

} // namespace tarnpost
