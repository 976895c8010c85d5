// The scene information dialog on scenes written to disk and read back with the KIV reader:
// the summary counts (a shared mesh counts once per node), the mesh table with its padding
// rule, strips and texture-coordinate channels, the effect files counted and listed, and what a
// click and a double click on a row select.
#include "GuiFixture.h"
#include "support/kiv_fixture.h"
#include "support/scene_fixture.h"

#include "dialogs/KivInfoDialog.h"
#include "dialogs/KivInfoText.h"
#include "engine/CScene.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kivfixture;

namespace
{
using Row = std::array<std::string, c_kivInfoColumns>;

// Carries a byte offset in a pointer field. InterleavedMesh stores these in its attribute
// descriptors while the real block hangs on `interleaved`, so such a value must not be read
// through or freed.
void* Offset(uintptr_t bytes)
{
    return reinterpret_cast<void*>(bytes);
}

// Zero-filled heap block to be released with std::free. A request for 0 bytes becomes 1, because
// calloc may return null for an empty request.
void* Zeros(uint64_t bytes)
{
    return std::calloc(bytes ? bytes : 1, 1);
}

/** A triangle list of n vertices (positions only) and one triangle. */
SKIVMesh ListMesh(uint32_t n)
{
    SKIVMesh m = Mesh();
    // The one triangle indexes vertices 0, 1 and 2, so n must be at least 3 for the indices to
    // stay in range.
    m.numVertices = n;
    m.numFaces = 1;
    // The stride of 12 is three 4-byte floats; the ull suffix makes the size product 64 bits wide
    // before it reaches Zeros.
    m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, Zeros(12ull * n)};
    m.faces = CKIVData{EMOXTDataTypeUnsignedShort, 1, 2, Shorts({0, 1, 2})};
    return m;
}

/** Three vertices in one buffer of the given stride: position (3 floats) at 0, normal (3
 *  floats) at normalOffset, texture coordinate (2 floats) at uvOffset. */
SKIVMesh InterleavedMesh(uint32_t stride, uintptr_t normalOffset, uintptr_t uvOffset)
{
    SKIVMesh m = ListMesh(3);
    // ListMesh gave the positions a block of their own. It has to go before the descriptor is
    // overwritten with an offset, or its only pointer would be lost.
    std::free(m.vertex.data);
    m.interleaved = static_cast<uint8_t*>(Zeros(3ull * stride));
    m.vertex = CKIVData{EMOXTDataTypeFloat, 3, stride, Offset(0)};
    m.normals = CKIVData{EMOXTDataTypeFloat, 3, stride, Offset(normalOffset)};
    m.numUVWChannels = 1;
    m.uvws = Records<CKIVData>(1);
    m.uvws[0] = CKIVData{EMOXTDataTypeFloat, 2, stride, Offset(uvOffset)};
    return m;
}

/** A scene record of the given meshes, one node per entry of nodeMeshes, materials with the
 *  given effect files, freed with the record. */
struct InfoScene
{
    SKIVScene s{};
    // Each SKIVMesh is copied as a plain struct, so the record takes over the buffers its pointers
    // name. Build a fresh mesh for every entry and don't use one in a second record; to share a
    // mesh, repeat its index in nodeMeshes instead.
    InfoScene(std::vector<SKIVMesh> meshes, std::vector<int32_t> nodeMeshes,
              std::vector<const char*> effectFiles = {}, std::vector<std::string> nodeNames = {})
    {
        s.fps = 30;
        s.numMeshes = uint32_t(meshes.size());
        s.meshes = Records<SKIVMesh>(s.numMeshes);
        for (size_t i = 0; i < meshes.size(); ++i)
            s.meshes[i] = meshes[i];
        // Every node counts as a mesh node, which is why the tests expect no helper nodes.
        s.numMeshNodes = s.numNodes = uint32_t(nodeMeshes.size());
        s.nodes = Records<SKIVNode>(s.numNodes);
        for (size_t i = 0; i < nodeMeshes.size(); ++i)
        {
            s.nodes[i] = Node(nodeMeshes[i]);
            // Nodes beyond the end of nodeNames get a numbered name, so an empty list yields
            // Object0, Object1 and so on.
            const std::string name = i < nodeNames.size() ? nodeNames[i] : "Object" + std::to_string(i);
            s.nodes[i].name = String(name.c_str());
            StaticPosition(s.nodes[i], 0, 0, 0);
        }
        s.numMaterials = uint32_t(effectFiles.size());
        s.materials = s.numMaterials ? Records<SKIVMaterial>(s.numMaterials) : nullptr;
        for (size_t i = 0; i < effectFiles.size(); ++i)
        {
            s.materials[i] = Material();
            s.materials[i].name = String(("Material" + std::to_string(i)).c_str());
            // An empty string makes a material without an effect file but still uses up its index,
            // so later materials keep the position they have in the list.
            if (*effectFiles[i])
            {
                s.materials[i].effectFile = String(effectFiles[i]);
                s.materials[i].effectName = String("Main");
            }
        }
        // Only the first node is given a material. The guard keeps it from naming a material that
        // isn't there, and keeps nodes[0] from being touched when there are no nodes.
        if (s.numNodes && s.numMaterials)
            s.nodes[0].materialIndex = 0;
    }
    ~InfoScene() { MOXTModelKIVFreeScene(s); }
    // A copy would hold the same pointers and free the scene a second time.
    InfoScene(const InfoScene&) = delete;
    InfoScene& operator=(const InfoScene&) = delete;

    /** The scene written to path and read back; null when either fails. */
    std::unique_ptr<CScene> Load(const std::string& path, const char* options = "cS=2\n",
                                 const char* history = "exported by a test") const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (!f)
            return nullptr;
        // The file is closed before the scene reads it back, so buffered bytes have reached it;
        // checking fclose also catches a write error that only shows up at the flush.
        const bool written = WriteKIV(f, options, history, s);
        EXPECT_EQ(std::fclose(f), 0);
        EXPECT_TRUE(written);
        auto scene = std::make_unique<CScene>(path);
        scene->Load();
        return scene;
    }
};

/** Records what the dialog asks of the main scene view. */
class InfoHost : public scenefixture::FakeHost
{
public:
    // Every call is kept in order, repeats included, so a test can look at the last selection as
    // well as the whole sequence.
    std::vector<int> selected;
    int zooms = 0;
    // Keyed by material index; the pair holds the vertex files first and the fragment files
    // second.
    std::map<unsigned, std::pair<std::vector<std::string>, std::vector<std::string>>> shaderFiles;

    void SelectNode(int node) override { selected.push_back(node); }
    void ZoomSelected() override { ++zooms; }
    // Both lists are overwritten, not appended to. A material with no entry gives two empty lists
    // and still reports success.
    bool GetShaderEffectFiles(unsigned material, std::vector<std::string>* vertexFiles,
                              std::vector<std::string>* fragmentFiles) override
    {
        const auto found = shaderFiles.find(material);
        *vertexFiles = found == shaderFiles.end() ? std::vector<std::string>() : found->second.first;
        *fragmentFiles = found == shaderFiles.end() ? std::vector<std::string>() : found->second.second;
        return true;
    }
};
} // namespace

// A test builds an InfoScene, passes it through Open, and then calls the text builders or
// constructs the dialog. The scene is declared before the dialog, so the dialog is destroyed while
// the scene still exists.
class KivInfo : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The host is created after the base fixture is set up and released before it is torn
        // down, so it lives entirely inside the base fixture's lifetime.
        host = std::make_unique<InfoHost>();
        host->settings->kivDirectory = homePath();
    }
    void TearDown() override
    {
        host.reset();
        GuiFixture::TearDown();
    }
    // The host gets only a raw pointer; the returned unique_ptr owns the scene, so the caller must
    // hold it for as long as the host or a dialog may use it. Each call writes to the same file
    // name in the home folder.
    std::unique_ptr<CScene> Open(const InfoScene& record, const char* options = "cS=2\n")
    {
        auto scene = record.Load(homePath() + "/info.kiv", options);
        host->scene = scene.get();
        return scene;
    }
    // Finds a descendant by object name and type together, so a widget of another type under the
    // right name also records a failure.
    template <class T> static T* Child(QWidget* w, const char* name)
    {
        T* child = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::unique_ptr<InfoHost> host;
};

TEST_F(KivInfo, ASharedMeshCountsOncePerNode)
{
    const InfoScene record({ListMesh(100)}, {0, 0, 0});
    auto scene = Open(record);
    ASSERT_TRUE(scene);
    const SKivInfoSummary s = BuildKivInfoSummary(*scene);
    // One mesh on three nodes: 3 meshes shown less 1 stored gives 2 instanced, 3 x 100 vertices
    // gives 300, and 3 x 1 face gives 3.
    EXPECT_EQ(s.meshes, "Meshes: 3");
    EXPECT_EQ(s.instancedMeshes, "Instanced Meshes: 2");
    EXPECT_EQ(s.totalVertices, "Total Vertices: 300");
    EXPECT_EQ(s.totalFaces, "Total Faces: 3");
    EXPECT_EQ(s.totalNodes, "Total Nodes: 3");
    EXPECT_EQ(s.helperNodes, "Helper Nodes: 0");
    EXPECT_EQ(s.objectsWithoutMaterials, "Objects without materials: 3");
    EXPECT_EQ(s.coordSystem, "Coordinate System: OpenGL");
    EXPECT_EQ(s.interleaved, "Interleaved: No");
    EXPECT_EQ(s.frames, "Frames: 0");
    EXPECT_EQ(s.animatedCameras, "Animated Camera: 0");
}

TEST_F(KivInfo, MeshTableRows)
{
    SKIVMesh strip = ListMesh(4);
    std::free(strip.faces.data);
    // Four indices in a single strip make two triangles, and the strip length of 2 counts
    // triangles, not indices. The list's own index block is freed first because the descriptor is
    // replaced.
    strip.numFaces = 2;
    strip.numStrips = 1;
    strip.stripLengths = UInts({2});
    strip.faces = CKIVData{EMOXTDataTypeUnsignedShort, 1, 2, Shorts({0, 1, 2, 3})};
    SKIVMesh twoUVs = ListMesh(3);
    twoUVs.numUVWChannels = 2;
    twoUVs.uvws = Records<CKIVData>(2);
    twoUVs.uvws[0] = CKIVData{EMOXTDataTypeFloat, 2, 8, Zeros(24)};
    twoUVs.uvws[1] = CKIVData{EMOXTDataTypeFloat, 2, 8, Zeros(24)};
    twoUVs.vertexColours = CKIVData{EMOXTDataTypeARGB, 1, 4, Zeros(12)};
    SKIVMesh emptyUV = ListMesh(3);
    // One channel is declared but its descriptor is never given any data, and the row is expected
    // to say "No" under UVs instead of "1".
    emptyUV.numUVWChannels = 1;
    emptyUV.uvws = Records<CKIVData>(1);
    emptyUV.tangents = CKIVData{EMOXTDataTypeFloat, 3, 12, Zeros(36)};
    emptyUV.binormals = CKIVData{EMOXTDataTypeFloat, 3, 12, Zeros(36)};
    // Positions, normals and texture coordinates claim 32 bytes of a 16-byte vertex.
    SKIVMesh overlapping = InterleavedMesh(16, 4, 8);

    // Node i shows mesh i, so the object number, the table row and the index into the expected
    // rows all agree.
    const InfoScene record({ListMesh(3), InterleavedMesh(32, 12, 24), InterleavedMesh(36, 12, 24),
                            overlapping, strip, twoUVs, emptyUV},
                           {0, 1, 2, 3, 4, 5, 6}, {},
                           {"Plain", "Packed", "Padded", "Overlap", "Strip", "TwoUVs", "EmptyUV"});
    auto scene = Open(record);
    ASSERT_TRUE(scene);
    // Padding is the stride less the bytes the attributes take in the interleaved vertex: 12 for
    // position, 12 for normal and 8 for texture coordinate make 32. Strides of 32, 36 and 16
    // therefore give 0, 4 and -16. Meshes with separate buffers show the position stride of 12 and
    // a padding of 0, even when they have other channels, as TwoUVs does.
    const std::vector<Row> expected = {
        {"Plain", "3", "1", "12", "0", "Triangle List", "0", "Yes", "No", "No", "No", "No", "No"},
        {"Packed", "3", "1", "32", "0", "Triangle List", "0", "Yes", "1", "Yes", "No", "No", "No"},
        {"Padded", "3", "1", "36", "4", "Triangle List", "0", "Yes", "1", "Yes", "No", "No", "No"},
        {"Overlap", "3", "1", "16", "-16", "Triangle List", "0", "Yes", "1", "Yes", "No", "No", "No"},
        {"Strip", "4", "2", "12", "0", "Triangle Strip", "0", "Yes", "No", "No", "No", "No", "No"},
        {"TwoUVs", "3", "1", "12", "0", "Triangle List", "0", "Yes", "2", "No", "No", "No", "Yes"},
        {"EmptyUV", "3", "1", "12", "0", "Triangle List", "0", "Yes", "No", "No", "Yes", "Yes", "No"},
    };
    // This has to stop the test on a mismatch, since the loop indexes the expected rows by object
    // number.
    ASSERT_EQ(scene->NumberOfObjects(), int(expected.size()));
    for (int o = 0; o < scene->NumberOfObjects(); ++o)
        EXPECT_EQ(KivInfoRow(scene->GetObjectName(o), scene->GetObjectMeshRaw(o)), expected[size_t(o)]) << o;

    // The dialog shows the same cells under the thirteen headers; only "Node" names its object.
    KivInfoDialog dialog;
    auto* model = qobject_cast<QStandardItemModel*>(Child<QTableView>(&dialog, "tableViewSummary")->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->columnCount(), c_kivInfoColumns);
    ASSERT_EQ(model->rowCount(), int(expected.size()));
    QStringList headers;
    for (int c = 0; c < c_kivInfoColumns; ++c)
        headers << model->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers,
              QStringList({"Node", "Vertices", "Faces", "Stride", "Padding", "Primitive", "Bone Batches",
                           "Indexed", "UVs", "Normals", "Tangents", "Binormals", "Vtx Colours"}));
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < c_kivInfoColumns; ++c)
        {
            const QStandardItem* item = model->item(r, c);
            EXPECT_EQ(item->text().toStdString(), expected[size_t(r)][size_t(c)]);
            EXPECT_FALSE(item->isEditable());
            // The first column stores the object number under UserRole. An item with nothing
            // stored reads as 0 through toUInt, which is what the other columns are expected to
            // give.
            EXPECT_EQ(item->data(Qt::UserRole).toUInt(), c == 0 ? unsigned(r) : 0u);
        }
    // Three of the later meshes are interleaved, but the first, Plain, is not. Together with the
    // next test, where the interleaved mesh comes first and the answer is "Yes", this ties the
    // label to the first mesh.
    EXPECT_EQ(Child<QLabel>(&dialog, "lblInterleaved")->text(), "Interleaved: No");
    // isHidden is used because the dialog is never shown here; isVisible would be false for every
    // child, whatever the dialog had decided.
    EXPECT_TRUE(Child<QGroupBox>(&dialog, "grpResources")->isHidden());
}

TEST_F(KivInfo, InstancedCountBelowZeroStaysNegative)
{
    // Two meshes, one node: a mesh no node shows.
    const InfoScene record({InterleavedMesh(32, 12, 24), ListMesh(3)}, {0}, {}, {"Only"});
    // The cS option picks the coordinate system text: 0 gives Max here, while other tests use 1
    // for D3D and 2 for OpenGL.
    auto scene = Open(record, "cS=0\n");
    ASSERT_TRUE(scene);
    const SKivInfoSummary s = BuildKivInfoSummary(*scene);
    // The count is mesh nodes less stored meshes, 1 - 2 = -1, and is not clamped at zero.
    EXPECT_EQ(s.instancedMeshes, "Instanced Meshes: -1");
    EXPECT_EQ(s.coordSystem, "Coordinate System: Max");
    EXPECT_EQ(s.interleaved, "Interleaved: Yes");
}

TEST_F(KivInfo, EffectFilesAreCountedByTheirSuffixAndListedWithTheirShaders)
{
    // The suffix is matched without regard to case and only at the very end of the name, so a
    // folder called folder.jex does not count.
    EXPECT_TRUE(IsEffectFileName("/a/b/effect.JEX"));
    EXPECT_TRUE(IsEffectFileName("effect.jex"));
    EXPECT_FALSE(IsEffectFileName("effect.fx"));
    EXPECT_FALSE(IsEffectFileName("folder.jex/effect"));
    EXPECT_FALSE(IsEffectFileName(""));

    // Two of the four names end in .jex in some case, so the count is 2; other.fx is left out of
    // that count but still appears among the resources.
    const InfoScene record({ListMesh(3)}, {0}, {"upper.JEX", "", "lower.jex", "other.fx"});
    auto scene = Open(record, "cS=1\n");
    ASSERT_TRUE(scene);
    const SKivInfoSummary s = BuildKivInfoSummary(*scene);
    EXPECT_EQ(s.materialsUsingEffectFiles, "Materials using effect files: 2");
    EXPECT_EQ(s.totalMaterials, "Total Materials: 4");
    EXPECT_EQ(s.objectsWithoutMaterials, "Objects without materials: 0");
    EXPECT_EQ(s.coordSystem, "Coordinate System: D3D");

    // The keys are material indices: 0 is upper.JEX and 2 is lower.jex, because the empty name in
    // between still takes index 1.
    host->shaderFiles[0] = {{"a.vsh"}, {"a.fsh", "b.fsh"}};
    host->shaderFiles[2] = {{"shaders/c.vsh"}, {}};
    const QString dir = home();
    // Effect files come first in material order, then the vertex files of all materials, then the
    // fragment files. That puts c.vsh of material 2 ahead of a.fsh of material 0. Relative names
    // are resolved from the effect's folder, here the home folder.
    EXPECT_EQ(BuildKivInfoResources(*scene, *host),
              QStringList({dir + "/upper.JEX", dir + "/lower.jex", dir + "/other.fx", dir + "/a.vsh",
                           dir + "/shaders/c.vsh", dir + "/a.fsh", dir + "/b.fsh"}));

    KivInfoDialog dialog;
    auto* list = Child<QListWidget>(&dialog, "listViewResources");
    // Three effect files, two vertex files and two fragment files make seven entries.
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(0)->text(), dir + "/upper.JEX");
    EXPECT_FALSE(Child<QGroupBox>(&dialog, "grpResources")->isHidden());
    EXPECT_EQ(Child<QLabel>(&dialog, "lblMaterialUsingEffectFiles")->text(),
              "Materials using effect files: 2");
    EXPECT_EQ(Child<QTextEdit>(&dialog, "txtHistory")->toPlainText(), "exported by a test");
}

TEST_F(KivInfo, AClickSelectsTheRowsObjectAndADoubleClickFramesIt)
{
    const InfoScene record({ListMesh(3)}, {0, 0, 0, 0, 0, 0});
    auto scene = Open(record);
    ASSERT_TRUE(scene);
    KivInfoDialog dialog;
    dialog.resize(927, 796);
    dialog.show();
    // Cell rectangles are only dependable once the window has been shown and laid out, so the
    // clicks wait for it to be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* table = Child<QTableView>(&dialog, "tableViewSummary");
    // visualRect answers in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the table itself.
    const auto centre = [table](int row, int column)
    { return table->visualRect(table->model()->index(row, column)).center(); };

    // Column 5 holds no object number of its own, so getting 2 here shows that the selection is
    // taken from the row, not from the clicked cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(2, 5));
    EXPECT_EQ(host->selected, std::vector<int>({2}));
    EXPECT_EQ(host->zooms, 0);

    host->selected.clear();
    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(5, 0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(5, 0));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(5, 0));
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // selected. Only the last entry is compared, because the single click ahead of the double
    // click may select the row as well.
    ASSERT_FALSE(host->selected.empty());
    EXPECT_EQ(host->selected.back(), 5);
    EXPECT_EQ(host->zooms, 1);

    // The picture is saved only when the variable names a folder; no check depends on it.
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        dialog.grab().save(grabs + "/kiv_info_dialog.png");

    // The Close button has the reject role, so clicking it ends the dialog with Rejected. That is
    // also the value a dialog's result starts with, so the visibility check is what shows that the
    // click took effect.
    Child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(KivInfo, ASceneWithoutObjectsOrMaterials)
{
    const InfoScene record({}, {});
    auto scene = Open(record);
    ASSERT_TRUE(scene);
    KivInfoDialog dialog;
    EXPECT_EQ(Child<QTableView>(&dialog, "tableViewSummary")->model()->rowCount(), 0);
    EXPECT_EQ(Child<QLabel>(&dialog, "lblMeshes")->text(), "Meshes: 0");
    EXPECT_EQ(Child<QLabel>(&dialog, "lblTotalVerts")->text(), "Total Vertices: 0");
    // With no mesh to judge by, the label is left blank instead of saying "No".
    EXPECT_EQ(Child<QLabel>(&dialog, "lblInterleaved")->text(), "");
    EXPECT_TRUE(Child<QGroupBox>(&dialog, "grpResources")->isHidden());
}

// Each shader file an effect names is listed as the path that reaches it from the effect file's
// folder: a full path as it stands, a climb out of the folder tidied, a name written with '\'
// as the file it names; the same whatever folder is current.
TEST_F(KivInfo, ShaderFilesAreListedAsThePathsThatReachThem)
{
    const std::string dir = homePath();
    for (const char* folder : {"/fx/shaders", "/common", "/proj/shaders"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + folder)));
    // Opening for writing creates an empty file, and the temporary closes it at once.
    for (const char* file : {"/fx/shaders/b.fsh", "/fx/shaders/a.vsh", "/common/c.vsh", "/proj/shaders/f.vsh"})
        ASSERT_TRUE(QFile(QString::fromStdString(dir + file)).open(QIODevice::WriteOnly));
    // Steps out of the home folder and back in by its own name: for a home folder called h this is
    // ../h/fx/x.jex, which tidies to fx/x.jex under home.
    const std::string climb = "../" + QFileInfo(home()).fileName().toStdString() + "/fx/x.jex";
    const InfoScene record({ListMesh(3)}, {0}, {"fx/bt.jex", climb.c_str()});
    auto scene = Open(record);
    ASSERT_TRUE(scene);

    // Names are resolved from fx/, so ../common/c.vsh climbs to common/ beside it. The first and
    // fourth cases reach the same file and both stay in the list, and missing.vsh, which is never
    // created, is listed all the same.
    const struct
    {
        std::string name; ///< as the effect in fx/ writes it
        std::string file; ///< the file listed
    } cases[] = {
        {"shaders/a.vsh", dir + "/fx/shaders/a.vsh"},
        {"shaders\\b.fsh", dir + "/fx/shaders/b.fsh"},
        {"../common/c.vsh", dir + "/common/c.vsh"},
        {"./shaders/../shaders/a.vsh", dir + "/fx/shaders/a.vsh"},
        {dir + "/proj/shaders/f.vsh", dir + "/proj/shaders/f.vsh"},
        {"missing.vsh", dir + "/fx/missing.vsh"},
    };
    std::vector<std::string> names;
    QStringList expected{QString::fromStdString(dir + "/fx/bt.jex"), QString::fromStdString(dir + "/fx/x.jex")};
    for (const auto& c : cases)
    {
        names.push_back(c.name);
        expected << QDir::toNativeSeparators(QString::fromStdString(c.file));
    }
    // The second material's effect, reached by a climb out of the scene's folder and back in,
    // names its files as the first does.
    host->shaderFiles[0] = {names, {}};
    host->shaderFiles[1] = {{"shaders/a.vsh"}, {}};
    // Two effect files and six names put this at index 8, the end of the list: the second
    // material's vertex file follows those of the first, and there are no fragment files after it.
    // It is a third entry for a.vsh, so repeats across materials are kept too.
    expected.insert(2 + int(names.size()), QString::fromStdString(dir + "/fx/shaders/a.vsh"));

    // The current folder belongs to the whole process, so it is remembered here and put back after
    // the loop for the tests that run later.
    const QString start = QDir::currentPath();
    // From fx/ a relative shader name would resolve even against the current folder, but from the
    // root it would not, so equal results show that the current folder plays no part.
    for (const QString& current : {home() + QStringLiteral("/fx"), QStringLiteral("/")})
    {
        SCOPED_TRACE(current.toStdString());
        ASSERT_TRUE(QDir::setCurrent(current));
        // Joining the lists into one string makes a failure print both in full, line by line.
        EXPECT_EQ(BuildKivInfoResources(*scene, *host).join('\n').toStdString(), expected.join('\n').toStdString());
        KivInfoDialog dialog;
        auto* list = Child<QListWidget>(&dialog, "listViewResources");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        EXPECT_EQ(shown.join('\n').toStdString(), expected.join('\n').toStdString());
    }
    QDir::setCurrent(start);
}
