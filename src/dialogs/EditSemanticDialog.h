#pragma once

#include "engine/SGenericUniform.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <map>

class QObject;

/**
 * Edits the value of one user semantic of a material: one labelled editor per component, laid
 * out by the value's description (a vector or colour in one grid row, a matrix one grid row per
 * matrix column), each change writing the whole value to the scene at once. OK and Cancel both
 * just close: there is no snapshot. Components past the 16 a value holds, rows past 4 of a
 * single-column value and components of an unknown type get no editor.
 */
class EditSemanticDialog : public QDialog
{
    Q_OBJECT

public:
    /** values points at the value's components (rows x columns, column-major, 32 bits each;
     *  at most 16 are read); null shows zeros. The name is not shown. */
    EditSemanticDialog(QWidget* parent, unsigned material, unsigned semantic, const QString& name,
                       const SGenericUniformDesc& description, const void* values);

    /** The component an editor edits: r + rows x c for row r, column c. */
    static unsigned ComponentIndex(unsigned row, unsigned column, unsigned rows)
    {
        return row + rows * column;
    }

private slots:
    void OnDoubleValChanged(double value);
    void OnIntValChanged(int value);
    void OnBoolValChanged(int index);

private:
    void CreateUI(const void* values);
    /** Stores bits into the component the sender edits and writes the value to the scene. */
    void Store(QObject* editor, uint32_t bits);

    const unsigned m_material;
    const unsigned m_semantic;
    SGenericUniform m_value{};
    std::map<QObject*, uint32_t> m_editors;
};
