/*
 * Covers the XML handle class together with parseXML, loadXML and saveXML. An XML value refers to
 * an element inside a document: edits through a child handle show up in the parent's output, and a
 * handle keeps its document alive. Lookups that find nothing give an empty handle, on which reads
 * return the default and changes do nothing, so calls can be chained without checks. Only adding
 * an element from another handle makes a deep copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/documents.h"
#include "support/log_capture.h"
#include "temp_folder.h"

using namespace ostrel;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const char* const sample = "<a><b/><c>t</c></a>";

}  // namespace

TEST(XML, NavigatesByNameIndexAndPath) {
    const XML a = XML::parse(sample);
    ASSERT_TRUE(a.isValid());
    EXPECT_EQ(a.getName(), "a");
    EXPECT_EQ(a.getChildCount(), 2);
    EXPECT_TRUE(a.hasChildren());
    EXPECT_EQ(a.listChildren(), (Lines{"b", "c"}));
    EXPECT_EQ(a.getChild("c").getContent(""), "t");

    // A path is split at slashes, and a segment of digits selects a child by its position from 0,
    // so "1" is c. Empty segments are skipped, which is why "//" stays at a, but a wholly empty
    // name finds nothing. "99999999999" is too large for a 32-bit index and finds nothing either.
    const struct {
        const char* name;
        const char* found;  // "" for an empty handle
    } cases[] = {
        {"1", "c"},          {"0", "b"},  {"2", ""},  {"b/0", ""}, {"/c/", "c"}, {"", ""},   {"x/y", ""},
        {"99999999999", ""}, {"//", "a"}, {"c", "c"}, {"C", ""},   {"0/", "b"},  {"-1", ""}, {"b", "b"},
    };
    for (const auto& c : cases) {
        const XML child = a.getChild(std::string(c.name));
        EXPECT_EQ(child.isValid(), *c.found != '\0') << c.name;
        EXPECT_EQ(child.getName(), c.found) << c.name;
    }
    EXPECT_FALSE(a.getChild(-1));
    EXPECT_EQ(a.getChild(1).getName(), "c");
    // The root element has no parent handle, even though it belongs to a document.
    EXPECT_FALSE(a.getParent());
    EXPECT_EQ(a.getChild("b").getParent().getName(), "a");
    // Unlike getChild(""), an empty path given to getChildByPath means the element itself.
    EXPECT_EQ(a.getChildByPath("").getName(), "a");
}

TEST(XML, OnlyElementsCountAsChildren) {
    const XML a = XML::parse("<a>text<!-- note --><b/>more<b x='1'/><c/></a>");
    EXPECT_EQ(a.getChildCount(), 3);
    EXPECT_EQ(a.getChild(2).getName(), "c");
    EXPECT_EQ(a.getChildren("b").size(), 2u);
    EXPECT_EQ(a.getChildren().size(), 3u);
    // Only the text before the first child is returned; "more" is left out.
    EXPECT_EQ(a.getContent(), "text");
}

TEST(XML, AttributesAndContentWithTheirDefaults) {
    XML a = XML::parse(R"(<a w="abc" n="12" f="2.5" h="0x10" g=" -1e2"><e/><v>3.75</v></a>)");
    EXPECT_EQ(a.getAttributeCount(), 5);
    EXPECT_EQ(a.listAttributes(), (Lines{"w", "n", "f", "h", "g"}));
    EXPECT_TRUE(a.hasAttribute("n"));
    EXPECT_FALSE(a.hasAttribute("N"));
    EXPECT_EQ(a.getString("w", "d"), "abc");
    EXPECT_EQ(a.getString("missing", "d"), "d");
    EXPECT_EQ(a.getInt("n", 5), 12);
    // The default applies only when the attribute is missing. Present values may be hexadecimal,
    // as in 0x10 for 16, or start with white space, as in " -1e2" for -100.
    EXPECT_EQ(a.getInt("h", 5), 16);
    EXPECT_EQ(a.getInt("missing", 5), 5);
    EXPECT_FLOAT_EQ(a.getFloat("f", 9.0f), 2.5f);
    EXPECT_FLOAT_EQ(a.getFloat("g", 9.0f), -100.0f);
    EXPECT_EQ(a.getFloat("w", 9.0f), 0.0f);  // present but no number
    EXPECT_EQ(a.getFloat("missing", 9.0f), 9.0f);

    XML e = a.getChild("e");
    EXPECT_EQ(e.getContent("d"), "d");
    EXPECT_EQ(e.getIntContent(4), 4);
    EXPECT_FLOAT_EQ(a.getChild("v").getFloatContent(1.0f), 3.75f);

    e.setFloat("f", 0.1f);
    e.setInt("i", -3);
    e.setString("s", "x<\"y\"");
    // Setting the attribute again replaces its value in place, so f still comes first in the
    // output.
    e.setFloat("f", 0.25f);
    e.setIntContent(42);
    EXPECT_EQ(e.toString(), R"(<e f="0.25" i="-3" s="x&lt;&quot;y&quot;">42</e>)");
    e.setFloat("f", 0.1f);
    // Floats are written with up to 9 significant digits, enough to read back the same 32-bit
    // value. Trailing zeros are dropped, so 0.25 stays short.
    EXPECT_EQ(e.getString("f"), "0.100000001");
    e.setFloatContent(1e20f);
    EXPECT_EQ(e.getContent(), "1.00000002e+20");
    e.setContent("word");
    // The content exists but is no number, which gives 0 and not the default of 7.
    EXPECT_EQ(e.getIntContent(7), 0);
}

TEST(XML, BuildsChangesAndRemoves) {
    XML root("root");
    XML item = root.addChild("item");
    item.setString("k", "v");
    root.addChild("other").addChild("deep");
    EXPECT_EQ(root.format(2), "<root>\n  <item k=\"v\" />\n  <other>\n    <deep />\n  </other>\n</root>\n");
    // An indent of 0 removes the leading spaces but keeps the line breaks. toString() gives a
    // single line, and without the space before "/>".
    EXPECT_EQ(root.format(0), "<root>\n<item k=\"v\" />\n<other>\n<deep />\n</other>\n</root>\n");
    EXPECT_EQ(root.toString(), R"(<root><item k="v"/><other><deep/></other></root>)");

    // A copy from another document is deep and independent of it.
    XML copy = XML::parse(sample).addChild(root.getChild("other"));
    EXPECT_EQ(copy.getChild(0).getName(), "deep");
    XML parsed = XML::parse(sample);
    XML added = root.addChild(parsed);
    // Renaming the source afterwards must not affect the element that was added.
    parsed.setName("changed");
    EXPECT_EQ(added.getName(), "a");
    EXPECT_EQ(root.getChildCount(), 3);

    // item has no children, so the argument is an empty handle.
    root.removeChild(root.getChild("item").getChild(0));  // no child of root: nothing happens
    EXPECT_EQ(root.getChildCount(), 3);
    root.removeChild(root.getChild("item"));
    EXPECT_EQ(root.listChildren(), (Lines{"other", "a"}));
    root.getChild("a").setName("renamed");
    EXPECT_EQ(root.listChildren(), (Lines{"other", "renamed"}));
}

TEST(XML, EmptyHandlesDoNothing) {
    XML none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.getName(), "");
    EXPECT_EQ(none.getChildCount(), 0);
    EXPECT_FALSE(none.getChild("x"));
    EXPECT_FALSE(none.addChild("x"));
    // Adding an empty handle adds nothing and returns an empty handle.
    EXPECT_FALSE(XML("r").addChild(none));
    EXPECT_EQ(none.getString("a", "d"), "d");
    EXPECT_EQ(none.getInt("a", 3), 3);
    EXPECT_EQ(none.getFloat("a", 3.5f), 3.5f);
    EXPECT_EQ(none.getContent("d"), "d");
    EXPECT_EQ(none.getIntContent(2), 2);
    EXPECT_EQ(none.format(2), "");
    EXPECT_FALSE(none.save("/nonexistent/x.xml"));
    none.setString("a", "b");
    none.setContent("c");
    none.removeChild(XML("r"));
    EXPECT_TRUE(none.listChildren().empty());
}

TEST(XML, ChildHandleKeepsTheDocumentAlive) {
    XML child;
    {
        const XML root = XML::parse(sample);
        // root is gone after this block, so from then on child alone holds the document, parent
        // element included.
        child = root.getChild("c");
    }
    EXPECT_EQ(child.getContent(), "t");
    EXPECT_EQ(child.getParent().getName(), "a");
}

TEST(XML, ParseAndLoadFailuresWarn) {
    TempFolder dir;
    const std::string missing = dir.file("missing.xml");
    LogCapture log;
    EXPECT_FALSE(XML::parse("<a><b></a>"));
    EXPECT_FALSE(parseXML(""));
    // A failed load is logged twice, as a warning from XML::load and as an error from loadXML. The
    // two parse failures before it leave only warnings.
    EXPECT_FALSE(loadXML(missing));
    EXPECT_EQ(log.warnings(), (Lines{
                                "XML::parse failed: Start-end tags mismatch",
                                "XML::parse failed: No document element found",
                                "XML::load failed for '" + missing + "': File was not found",
                            }));
    EXPECT_EQ(log.errors(), (Lines{"loadXML() failed for '" + missing + "'"}));
}

TEST(XML, SaveWritesTheDocumentAndSaveXMLTheSubtree) {
    TempFolder dir;
    XML root = XML::parse("<a><b x='1'><c/></b></a>");
    const XML b = root.getChild("b");
    // save() on a child writes the entire document from its root, indents with tabs and adds an
    // XML declaration that the source did not have. saveXML() below writes only the element it is
    // given, without a declaration and with the requested indent.
    ASSERT_TRUE(b.save(dir.file("whole.xml")));
    EXPECT_EQ(read_file(dir.file("whole.xml")),
              "<?xml version=\"1.0\"?>\n<a>\n\t<b x=\"1\">\n\t\t<c />\n\t</b>\n</a>\n");
    saveXML(b, dir.file("part.xml"), 1);
    EXPECT_EQ(read_file(dir.file("part.xml")), "<b x=\"1\">\n <c />\n</b>\n");

    const XML loaded = loadXML(dir.file("whole.xml"));
    EXPECT_EQ(loaded.getChild("b/c").getName(), "c");

    LogCapture log;
    // An empty handle is refused before the target file is created.
    saveXML(XML(), dir.file("none.xml"), 2);
    EXPECT_FALSE(fs::exists(dir.file("none.xml")));
    EXPECT_EQ(log.warnings(), (Lines{"saveXML() invalid XML object, cannot save '" + dir.file("none.xml") + "'"}));
    // save() does not create missing folders. It runs after the warnings were compared, so
    // anything it logs does not matter here.
    EXPECT_FALSE(b.save(dir.file("no/such/folder/x.xml")));
}
