#pragma once
// A handle on one element of a shared XML document (pugixml). Lookups never throw and always
// give a usable handle; every operation on an empty handle does nothing and gives its neutral
// result. The document lives as long as any handle on it.

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace ostrel {

class XML {
  public:
    XML();
    explicit XML(const std::string& rootName);

    static XML parse(const std::string& text);
    // As parse; a failure's warning names the source (a file's path) that the text came from.
    static XML parse(const std::string& text, const std::string& source);
    static XML load(const std::string& path);

    bool isValid() const { return document_ != nullptr && !node_.empty(); }
    explicit operator bool() const { return isValid(); }

    std::string getName() const;
    void setName(const std::string& name);
    XML getParent() const;
    int getChildCount() const;
    bool hasChildren() const;
    std::vector<std::string> listChildren() const;
    std::vector<XML> getChildren() const;
    std::vector<XML> getChildren(const std::string& name) const;
    XML getChild(int index) const;
    XML getChild(const std::string& name) const;
    XML getChildByPath(const std::string& path) const;
    XML addChild(const std::string& name);
    XML addChild(const XML& other);
    void removeChild(const XML& child);

    int getAttributeCount() const;
    std::vector<std::string> listAttributes() const;
    bool hasAttribute(const std::string& name) const;
    std::string getString(const std::string& name, const std::string& defaultValue = "") const;
    int getInt(const std::string& name, int defaultValue = 0) const;
    float getFloat(const std::string& name, float defaultValue = 0.0f) const;
    void setString(const std::string& name, const std::string& value);
    void setInt(const std::string& name, int value);
    void setFloat(const std::string& name, float value);

    std::string getContent(const std::string& defaultValue = "") const;
    int getIntContent(int defaultValue = 0) const;
    float getFloatContent(float defaultValue = 0.0f) const;
    void setContent(const std::string& text);
    void setIntContent(int value);
    void setFloatContent(float value);

    std::string format(int indent) const;
    std::string toString() const;
    bool save(const std::string& path) const;

    const pugi::xml_node& node() const { return node_; }

  private:
    XML(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node);
    XML derived(pugi::xml_node node) const;

    std::shared_ptr<pugi::xml_document> document_;
    pugi::xml_node node_;
};

XML loadXML(const std::string& path);
XML parseXML(const std::string& text);
void saveXML(const XML& xml, const std::string& path, int indent);

}  // namespace ostrel
