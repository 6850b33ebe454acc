// The OBJ subset parser (no GL context needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/obj.h"
#include "said.h"

namespace {

// One triangle with distinct attributes per corner.
const char* TRIANGLE =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
    "vt 0 1\nvt 1 1\nvt 0 0\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\n";

std::string with_crlf(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(ObjParse, AcceptedSubset) {
    struct Case {
        std::string name;
        std::string text;
        uint32_t vertices;
    } cases[] = {
        {"triangle", TRIANGLE, 3},
        {"crlf", with_crlf(TRIANGLE), 3},
        {"leading blanks",
         "  \tv 0 0 0\n v 1 0 0\n\tv 0 1 0\nvt 0 0\nvn 0 1 0\n  f 1/1/1 2/1/1 3/1/1\n", 3},
        {"no final line feed", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 1 0\nf 1/1/1 2/1/1 3/1/1",
         3},
        {"quad keeps first triangle",
         std::string(TRIANGLE) + "v 1 1 0\nf 1/1/1 2/2/1 3/3/1 4/1/1\n", 6},
        {"ignored lines",
         std::string("# comment\no obj\ng grp\ns 1\nusemtl m\nmtllib x.mtl\n\n"
                     "v\t9 9 9\nV 9 9 9\n") +
             TRIANGLE,
         3},
        {"face uses entries defined after it",
         "f 1/1/1 2/1/1 3/1/1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 1 0\n", 3},
    };
    for (const Case& c : cases) {
        ObjData d = obj_parse(c.text.c_str(), c.name.c_str());
        EXPECT_EQ(d.vertex_count, c.vertices) << c.name;
        obj_free(&d);
    }
}

TEST(ObjParse, VertexDataInCornerOrder) {
    ObjData d = obj_parse(TRIANGLE, "triangle");
    ASSERT_EQ(d.vertex_count, 3u);
    // Second corner: position 2, normal 1, uv 2 stored as written (no v flip).
    const float* v = d.vertices + MESH_FLOATS_PER_VERTEX;
    const float expected[8] = {1, 0, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    // The tab-separated and upper-case position lines were ignored: the first
    // corner is still the first real position.
    ObjData e = obj_parse(
        "v\t5 5 5\nV 6 6 6\nv 0 1 2\nv 0 0 0\nv 0 0 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n",
        "t");
    ASSERT_EQ(e.vertex_count, 3u);
    EXPECT_FLOAT_EQ(e.vertices[1], 1.0f);
    EXPECT_FLOAT_EQ(e.vertices[2], 2.0f);
    EXPECT_FLOAT_EQ(e.vertices[7], 1.0f);  // vt 0 1 keeps v = 1
    obj_free(&d);
    obj_free(&e);
}

TEST(ObjParse, CubeSizes) {
    std::string cube =
        "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
        "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (int i = 0; i < 12; i++) cube += "f 1/1/1 2/2/2 3/3/3\n";
    ObjData d = obj_parse(cube.c_str(), "cube");
    EXPECT_EQ(d.vertex_count, 36u);
    EXPECT_EQ(d.vertex_count * 32u, 1152u);
    obj_free(&d);
}

TEST(ObjParse, RejectedFacesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1 2/1/1\n", "line 4"},    // beyond positions
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 0/1/1 1/1/1 1/1/1\n", "line 4"},    // zero
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf -1/1/1 1/1/1 1/1/1\n", "line 4"},   // negative
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\n\nf 1/1/2 1/1/1 1/1/1\n", "line 5"},  // beyond normals
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1 1 1\n", "line 4"},                // a form
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1//1 1//1 1//1\n", "line 4"},       // a//c form
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1/1 1/1 1/1\n", "line 4"},          // a/b form
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1\n", "line 4"},          // two corners
        // Indices past 32 bits are refused, not wrapped onto an entry.
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 4294967297/1/1 1/1/1 1/1/1\n", "line 4"},
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1/4294967297/1 1/1/1 1/1/1\n", "line 4"},
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1 1/1/4294967297\n", "line 4"},
        {"v 0 0 0\nvt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1 99999999999999999999999/1/1\n", "line 4"},
    };
    for (const Case& c : cases) {
        said_start();
        ObjData d = obj_parse(c.text, "models/bad.obj");
        std::string err = said_text();
        EXPECT_EQ(d.vertex_count, 0u) << c.text;
        EXPECT_EQ(d.vertices, nullptr);
        EXPECT_NE(err.find("models/bad.obj"), std::string::npos) << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
    }
}

TEST(ObjParse, ModelsWithoutFacesAreReported) {
    for (const char* text : {"v 0 0 0\n", "", "# only a comment\nvn 0 0 1\n", "f\n"}) {
        said_start();
        ObjData d = obj_parse(text, "models/faceless.obj");
        std::string err = said_text();
        EXPECT_EQ(d.vertex_count, 0u) << text;
        EXPECT_EQ(err, "model: models/faceless.obj has no faces\n") << text;
    }
}

TEST(ObjParse, OverlongLinesAreCutNotOverrun) {
    std::string text = "v 1 2 3" + std::string(500, ' ') +
                       "4\nv 0 0 0\nv 0 0 0\nvt 0 0\nvn 0 1 0\n"
                       "# " +
                       std::string(1000, 'x') + "\nf 1/1/1 2/1/1 3/1/1\n";
    ObjData d = obj_parse(text.c_str(), "long");
    ASSERT_EQ(d.vertex_count, 3u);
    EXPECT_FLOAT_EQ(d.vertices[2], 3.0f);
    obj_free(&d);
}

// Numbers of v, vn and vt lines: each ends at a blank or the line's end and
// stays within OBJ_COORD_MAX, so no square in the bounding radius can
// overflow; missing numbers are 0 and anything after a blank is ignored, as
// before.
TEST(ObjParse, NumbersAreWholeAndWithinBounds) {
    const std::string rest = "vt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1 2/1/1\n";
    struct Case {
        const char* name;
        std::string lines;    // the two position lines
        const char* refused;  // text of the one message; nullptr = accepted
        float radius;
    } cases[] = {
        {"at the bound", "v 1000000 -1000000 0\nv 0 0 0\n", nullptr, 1414213.5f},
        {"missing numbers are 0", "v 3 4\nv 0 0 0\n", nullptr, 5.0f},
        {"text after a blank", "v 0 0 2 # tip\nv 0 0 0\n", nullptr, 2.0f},
        {"finite but huge", "v 1e38 1e38 1e38\nv 0 0 0\n", "line 1: number out of range", 0},
        {"past the bound", "v 0 0 0\nv 0 1000001 0\n", "line 2: number out of range", 0},
        {"not finite", "v 0 0 0\nv nan 0 0\n", "line 2: number out of range", 0},
        {"two numbers run together", "v 1e38-0.0300 0 0\nv 0 0 0\n", "line 1: a number runs into",
         0},
        {"digits then letters", "v 0 0 3junk\nv 0 0 0\n", "line 1: a number runs into", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        said_start();
        ObjData d = obj_parse((c.lines + rest).c_str(), "models/n.obj");
        const std::string err = said_text();
        if (c.refused) {
            EXPECT_EQ(d.vertex_count, 0u);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(std::string("models/n.obj ") + c.refused), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(d.vertex_count, 3u);
            EXPECT_FLOAT_EQ(d.radius, c.radius);
        }
        obj_free(&d);
    }
    // A normal or a texture coordinate past the bound is refused the same way.
    for (const char* bad : {"v 0 0 0\nvt 0 0\nvn 0 0 2e6\nf 1/1/1 1/1/1 1/1/1\n",
                            "v 0 0 0\nvt -1e7 0\nvn 0 1 0\nf 1/1/1 1/1/1 1/1/1\n"}) {
        said_start();
        ObjData d = obj_parse(bad, "models/n.obj");
        EXPECT_NE(said_text().find("number out of range"), std::string::npos);
        EXPECT_EQ(d.vertex_count, 0u) << bad;
    }
}

}  // namespace
