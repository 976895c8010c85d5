#pragma once

// What a scene item's dialog must do with values its fields cannot show exactly: keep every
// value the user did not change, take a value typed back as it showed as no change, and write
// nothing for a name that only had the focus. Each dialog's test gives its own fields, the
// values they edit and how to open the dialog.

#include "CancelWays.h"
#include "FieldTyping.h"
#include "WholeScene.h"

#include "support/scene_fixture.h"

#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogtest
{

/** Opens the dialog under test on its scene item. */
using DialogOpener = std::function<std::unique_ptr<QDialog>()>;

/** A float the scene stores, read and written apart from the dialog. */
struct SStoredFloat
{
    std::function<float(const CScene&)> get;
    std::function<void(CScene&, float)> set;
};

/** The float that part (a function or a member pointer) picks out of the record get and set
 *  read and write for index. */
template <class Record, class Part>
SStoredFloat RecordFloat(Record (CScene::*get)(int) const, void (CScene::*set)(int, Record), int index,
                         Part part)
{
    return {[=](const CScene& s)
            {
                Record record = (s.*get)(index);
                return float(std::invoke(part, record));
            },
            [=](CScene& s, float value)
            {
                Record record = (s.*get)(index);
                std::invoke(part, record) = value;
                (s.*set)(index, record);
            }};
}

/** A number typed over a spin box, and the value the box edits. */
struct STypedNumber
{
    const char* field;
    const char* typed;
    SStoredFloat edited;
};

/** Each edit in a dialog of its own: OK stores the typed number and marks the scene modified,
 *  and with the old value put back by itself the whole scene is as it was. */
inline void ExpectOkKeepsTheEditAndEveryOtherValue(CScene& scene, const DialogOpener& open,
                                                   const std::vector<STypedNumber>& edits)
{
    const SWholeScene before = WholeScene(scene);
    for (const STypedNumber& e : edits)
    {
        SCOPED_TRACE(e.field);
        const float stored = e.edited.get(scene);
        const std::unique_ptr<QDialog> d = open();
        auto* box = d->findChild<QDoubleSpinBox*>(QString::fromLatin1(e.field));
        ASSERT_NE(box, nullptr);
        TypeInto(box, e.typed);
        d->accept();
        EXPECT_EQ(e.edited.get(scene), QString(e.typed).toFloat());
        EXPECT_TRUE(scene.GetModified());
        e.edited.set(scene, stored);
        ExpectSameScene(before, WholeScene(scene));
        scene.RestoreModified(false);
    }
}

/** A spin box and the text it shows when the dialog opens. */
struct SShownText
{
    const char* field;
    const char* shown;
};

/** Each field in a dialog of its own, on an unmodified scene: it shows its text; other typed
 *  over it modifies the scene; the shown text typed back and OK leave the scene unmodified
 *  and exactly as it was. */
inline void ExpectATextTypedBackAsShownIsNoChange(CScene& scene, const DialogOpener& open, const char* other,
                                                  const std::vector<SShownText>& fields)
{
    const SWholeScene before = WholeScene(scene);
    for (const SShownText& f : fields)
    {
        SCOPED_TRACE(f.field);
        const std::unique_ptr<QDialog> d = open();
        auto* box = d->findChild<QDoubleSpinBox*>(QString::fromLatin1(f.field));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->text(), f.shown);
        TypeInto(box, other);
        ASSERT_TRUE(scene.GetModified());
        TypeInto(box, f.shown);
        d->accept();
        EXPECT_FALSE(scene.GetModified());
        ExpectSameScene(before, WholeScene(scene));
    }
}

/** A dialog's name field, the widget the focus moves on to, and the name it edits. */
struct SNameField
{
    const char* field;
    const char* next;
    std::string (CScene::*get)(int) const;
    void (CScene::*set)(int, std::string);
    int index;
};

/** Each name stored in turn, the scene then unmodified: the name field given the focus and
 *  left unchanged, then OK, sends no update, leaves the scene unmodified with the name's bytes
 *  as stored, and the whole scene as it was. */
inline void ExpectAnUnchangedNameWritesNothing(CScene& scene, scenefixture::FakeHost& host,
                                               const DialogOpener& open, const SNameField& name,
                                               const std::vector<const char*>& names)
{
    for (const char* stored : names)
    {
        SCOPED_TRACE(stored);
        (scene.*name.set)(name.index, stored);
        scene.RestoreModified(false);
        const SWholeScene before = WholeScene(scene);
        host.updates.clear();
        const std::unique_ptr<QDialog> d = open();
        auto* edit = d->findChild<QLineEdit*>(QString::fromLatin1(name.field));
        auto* next = d->findChild<QWidget*>(QString::fromLatin1(name.next));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(next, nullptr);
        FocusInAndOut(*d, edit, next);
        d->accept();
        EXPECT_EQ(host.updates, std::vector<unsigned>{});
        EXPECT_FALSE(scene.GetModified());
        EXPECT_EQ((scene.*name.get)(name.index), stored);
        ExpectSameScene(before, WholeScene(scene));
    }
}

/** Types text into the dialog's name field and presses Return, then ends the dialog by way.
 *  Return renames the item at once, with the one update `update` for the views, and leaves
 *  the dialog open with the focus in the field; ended, the whole scene is `accepted` after OK
 *  and `before`, unmodified, after any way of cancelling. */
inline void ExpectReturnRenamesThenEndsAs(QDialog& d, CScene& scene, scenefixture::FakeHost& host,
                                          const SNameField& name, const char* text, unsigned update,
                                          const SEndWay& way, const SWholeScene& before,
                                          const SWholeScene& accepted)
{
    auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(name.field));
    ASSERT_NE(edit, nullptr);
    host.updates.clear();
    TypeThenReturn(d, edit, QString::fromUtf8(text));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ((scene.*name.get)(name.index), text);
    EXPECT_EQ(host.updates, std::vector<unsigned>{update});
    EXPECT_TRUE(edit->hasFocus());

    way.end(d);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), way.accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(scene.GetModified(), way.accepted);
    ExpectSameScene(way.accepted ? accepted : before, WholeScene(scene));
}

} // namespace dialogtest
