/*
 * Shows a uniform's components as editors and sends each change straight to the scene. CreateUI
 * builds the editors from m_value and records in m_editors which component each one stands for.
 * The change slots turn the new number into 32 raw bits and hand them to Store, which patches
 * m_value and writes the whole record. The constructor copies the scene's own record before the
 * editors exist, and done uses that copy to undo the writes on a cancel.
 */
#include "dialogs/EditSemanticDialog.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/NumberFields.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <cstring>

namespace
{
const char* const c_pszValue = "Value: ";
const char* const c_pszRGBColLabels[] = {"R: ", "G: ", "B: ", "A: "};
const char* const c_pszVecColLabels[] = {"X: ", "Y: ", "Z: ", "W: "};

constexpr uint64_t c_components = 16;
constexpr uint32_t c_singleColumnRows = 4;

// The components a value of that shape fills, at most the 16 the value holds.
uint64_t ComponentCount(const SGenericUniformDesc& d)
{
    // Widened before multiplying, so large dimensions cannot wrap round to a small count. 4 x 4
    // gives 16; 5 x 4 gives 20 and is cut to 16.
    const uint64_t count = uint64_t(d.rows) * uint64_t(d.columns);
    return count < c_components ? count : c_components;
}

// The label tables have four entries and row is not checked here: for a single column the caller
// must keep it below 4, as CreateUI does. With several columns the label is the zero-based pair,
// such as "[2,1]: ".
QString Label(const SGenericUniformDesc& d, uint32_t row, uint32_t column)
{
    if (d.columns != 1)
        return QStringLiteral("[%1,%2]: ").arg(row).arg(column);
    if (d.kind == SGenericUniformDesc::eScalar)
        return QString::fromLatin1(c_pszValue);
    return QString::fromLatin1(d.kind == SGenericUniformDesc::eColour ? c_pszRGBColLabels[row]
                                                                      : c_pszVecColLabels[row]);
}
} // namespace

EditSemanticDialog::EditSemanticDialog(QWidget* parent, unsigned material, unsigned semantic, const QString&,
                                       const SGenericUniformDesc& description, const void* values)
    : QDialog(parent), m_material(material), m_semantic(semantic)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_value.desc = description;
    m_value.valuePtr = nullptr;
    // Copies no more than the shape fills, so a 3 x 1 value reads three components from the
    // caller. The rest of m_value stays zero from its initialiser.
    if (values)
        std::memcpy(m_value.values, values, size_t(ComponentCount(description)) * sizeof(m_value.values[0]));
    // The whole stored record, not the copy above: its components past the value's size and its
    // value pointer go back as they were too.
    m_scene = IEngineHost::Get().GetScene();
    // When the scene holds no record, m_opened stays empty, and done takes that as the sign to
    // delete what was written.
    if (m_scene)
        if (const SGenericUniform* stored = m_scene->GetClientData(material, semantic))
            m_opened = *stored;
    CreateUI(values);
}

// Takes the starting numbers from m_value, not from the argument, so the constructor must have
// filled m_value first.
void EditSemanticDialog::CreateUI(const void*)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Values"), this);
    auto* grid = new QGridLayout(group);
    layout->addWidget(group);

    const SGenericUniformDesc& d = m_value.desc;
    const uint32_t rows = d.columns == 1 && d.rows > c_singleColumnRows ? c_singleColumnRows : d.rows;
    // Stops at the first column that would begin past the value: with 8 rows, columns 0 and 1
    // start at 0 and 8, and column 2 at 16 is left out. The separate limit on c ends the loop when
    // rows is 0 and the product stays 0.
    for (uint32_t c = 0; c < d.columns && c < c_components && uint64_t(d.rows) * c < c_components; ++c)
    {
        for (uint32_t r = 0; r < rows; ++r)
        {
            // Column-major index: row 1 of column 2 in a four-row matrix is 1 + 4 x 2 = 9.
            const uint64_t i = uint64_t(r) + uint64_t(d.rows) * c;
            if (i >= c_components)
                break;
            QWidget* editor = nullptr;
            switch (d.componentType)
            {
            case SGenericUniformDesc::eBool:
            {
                auto* box = new QComboBox(group);
                box->addItem(QStringLiteral("false"));
                box->addItem(QStringLiteral("true"));
                box->setCurrentIndex(m_value.values[i].b != 0 ? 1 : 0);
                connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                        &EditSemanticDialog::OnBoolValChanged);
                editor = box;
                break;
            }
            case SGenericUniformDesc::eInt:
            {
                auto* spin = new QSpinBox(group);
                NumberFields::Apply(spin);
                // The range has to come before the value: a spin box starts out with 0 to 99 and
                // would clamp a stored -5 to 0. The connection is made after both, so filling the
                // editor is not taken for an edit.
                spin->setRange(-1000000, 1000000);
                spin->setSingleStep(1);
                spin->setValue(m_value.values[i].i);
                connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                        &EditSemanticDialog::OnIntValChanged);
                editor = spin;
                break;
            }
            case SGenericUniformDesc::eFloat:
            {
                auto* spin = new QDoubleSpinBox(group);
                NumberFields::Apply(spin);
                spin->setRange(-1000000.0, 1000000.0);
                // The field rounds what it shows, so 0.126 appears as 0.13, but m_value keeps the
                // exact bits until this editor is changed.
                spin->setDecimals(2);
                spin->setSingleStep(1.0);
                spin->setValue(double(m_value.values[i].f));
                connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                        &EditSemanticDialog::OnDoubleValChanged);
                editor = spin;
                break;
            }
            default:
                break;
            }
            if (!editor)
                continue;
            // Label and editor sit side by side, so matrix row 2 takes grid columns 4 and 5.
            grid->addWidget(new QLabel(Label(d, r, c), group), int(c), int(2 * r));
            grid->addWidget(editor, int(c), int(2 * r + 1));
            m_editors[editor] = uint32_t(i);
        }
    }

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    layout->addWidget(buttons);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // Both QDialog slots end in the overridden done, which is where a cancel is undone.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void EditSemanticDialog::Store(QObject* editor, uint32_t bits)
{
    const auto found = m_editors.find(editor);
    if (found == m_editors.end() || m_closing)
        return;
    // Replaces one component and leaves the others bit for bit, whatever their editors show after
    // rounding or clamping.
    std::memcpy(&m_value.values[found->second], &bits, sizeof bits);
    if (CScene* scene = IEngineHost::Get().GetScene())
    {
        scene->SetClientData(m_material, m_semantic, m_value);
        // Stays set once a write has reached the scene from opening; a write to another scene does
        // not count, as m_opened does not belong to it.
        m_written = m_written || scene == m_scene;
    }
}

void EditSemanticDialog::done(int result)
{
    // Hiding moves the focus out of an editor, which may then finish its edit: after a cancel
    // that would write again what was just put back.
    m_closing = result != QDialog::Accepted;
    // m_scene is used only while the host still reports the same scene. It cannot be null here,
    // because m_written is set only after a write to a non-null scene equal to it.
    if (m_closing && m_written && m_scene == IEngineHost::Get().GetScene())
    {
        if (m_opened)
            m_scene->SetClientData(m_material, m_semantic, *m_opened);
        else
            m_scene->DeleteClientData(m_material, m_semantic);
        m_written = false;
    }
    // After OK m_closing is false, so an edit that finishes while the dialog hides is still
    // stored.
    QDialog::done(result);
}

void EditSemanticDialog::OnDoubleValChanged(double value)
{
    // Narrowed to float first, since the component holds a float's bits: 1.0 is stored as
    // 0x3F800000.
    const float f = float(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Store(sender(), bits);
}

void EditSemanticDialog::OnIntValChanged(int value)
{
    const int32_t i = value;
    uint32_t bits = 0;
    std::memcpy(&bits, &i, sizeof bits);
    Store(sender(), bits);
}

void EditSemanticDialog::OnBoolValChanged(int index)
{
    // Index 1 is the "true" entry added in CreateUI; any other index, including -1 for no choice,
    // stores 0.
    Store(sender(), index == 1 ? 1u : 0u);
}
