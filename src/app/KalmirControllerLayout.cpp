#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/SettingsNotSaved.h"
#include "prefs/MOXPreferences.h"

#include <QByteArray>
#include <QMainWindow>

// The main window's layout: tool bar and dock state (version 0) and geometry,
// stored as two byte blocks in the main preferences store.

void KalmirController::LoadLayout(QMainWindow& window)
{
    unsigned char* state = nullptr;
    unsigned char* geometry = nullptr;
    unsigned stateLength = 0;
    unsigned geometryLength = 0;
    m_data->GetMainWindowState(state, stateLength, geometry, geometryLength);
    // Qt refuses empty or damaged blocks and leaves the window as built.
    window.restoreState(QByteArray(reinterpret_cast<const char*>(state), static_cast<int>(stateLength)), 0);
    window.restoreGeometry(
        QByteArray(reinterpret_cast<const char*>(geometry), static_cast<int>(geometryLength)));
    delete[] state;
    delete[] geometry;
}

void KalmirController::SaveLayout(QMainWindow& window)
{
    const QByteArray state = window.saveState(0);
    const QByteArray geometry = window.saveGeometry();
    // The settings object saves the store at once but keeps the answer to itself.
    const unsigned long failuresBefore = MOXPreferences::lastSaveFailure().serial;
    m_data->SetMainWindowState(
        reinterpret_cast<const unsigned char*>(state.constData()), static_cast<unsigned>(state.size()),
        reinterpret_cast<const unsigned char*>(geometry.constData()), static_cast<unsigned>(geometry.size()));
    if (MOXPreferences::lastSaveFailure().serial != failuresBefore)
        ReportSettingsNotSaved(*this, SettingsNotSavedText(QStringLiteral("The window layout")));
}
