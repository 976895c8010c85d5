#pragma once

#include <QtCore/QString>
#include <QtWidgets/QDialog>

class Ui_AddSemantic;

/** Number of data types a user semantic can have. */
constexpr unsigned c_uiNumVariableNames = 17;
/** The data types a user semantic can have, as the add semantic dialog lists them; each is a
 *  name that KalmirUtils::GenerateDataDescFromName turns into a value description. */
extern const char* const c_ppszVariableNames[c_uiNumVariableNames];

/**
 * Adds a user uniform semantic to the effect of one material: a data type and an upper-case
 * name. OK adds it through the engine host (which registers the name with the effect and
 * stores a starting value in the scene) and closes the dialog as accepted; an empty or blank
 * name, a name the effect already knows, a missing effect manager or a refused registration
 * are reported and leave the dialog open with nothing added.
 */
class AddSemanticDialog : public QDialog
{
    Q_OBJECT

public:
    AddSemanticDialog(unsigned material, QWidget* parent = nullptr);
    ~AddSemanticDialog() override;

private slots:
    void OnSemanticNameEdited(const QString& text);
    void OnAccept();

private:
    void CreateUI();
    void ConnectUI();
    void Refuse(const QString& title, const QString& text);

    Ui_AddSemantic* ui;
    const unsigned m_material;
};
