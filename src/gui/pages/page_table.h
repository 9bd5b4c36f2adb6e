#pragma once

// The dashboard's pages, one row each in menu order: the window builds its
// sidebar and shows its pages from this table. A new page is one file under
// pages/ that defines its factory, and one row (and id) here.

#include <span>

class QFrame;

namespace vellora::gui {

class ModernApp;

enum class PageId { dashboard, printers, settings, logs, queue };

// Fills `page`, a frame the window has just put in its page area, from the
// window's state as it is now; the window destroys the frame, and all the page
// put in it, when another page is shown.
using PageFactory = void (*)(ModernApp& app, QFrame* page);

struct PageEntry {
    PageId id;
    const char* name;   // the page frame is "{name}_page"; screenshots are named by it
    const char* label;  // its menu entry
    PageFactory factory;
};

std::span<const PageEntry> page_table();
const PageEntry& page_entry(PageId id);

}  // namespace vellora::gui
