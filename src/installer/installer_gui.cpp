#include "installer/installer_gui.h"

#include <commctrl.h>

#include <memory>
#include <thread>

#include "installer/lanczos_resize.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace vellora::installer {

using platform::narrow;
using platform::widen;

namespace {

// Client area in pixels, without title bar and borders; layout() computes every position from
// these two.
constexpr int WIDTH = 520;
constexpr int HEIGHT = 480;
constexpr COLORREF BACKGROUND = RGB(0x1a, 0x1a, 0x2e);
constexpr COLORREF PANEL = RGB(0x25, 0x25, 0x41);
constexpr COLORREF ACCENT = RGB(0x6c, 0x5c, 0xe7);
constexpr COLORREF ACCENT_PRESSED = RGB(0x5a, 0x4e, 0xc7);
constexpr COLORREF GREY = RGB(0xa0, 0xa0, 0xa0);
constexpr COLORREF LOG_TEXT = RGB(0xd0, 0xd0, 0xd0);
constexpr COLORREF CLOSE_BG = RGB(0x44, 0x44, 0x66);
constexpr COLORREF CLOSE_PRESSED = RGB(0x33, 0x33, 0x55);
constexpr COLORREF WHITE = RGB(0xff, 0xff, 0xff);

// Posted by the worker thread. MSG_LOG carries an owned std::string pointer in lParam,
// MSG_PROGRESS a percentage in wParam, and MSG_FINISH 1 or 0 in wParam for success or failure.
constexpr UINT MSG_LOG = WM_APP + 1;
constexpr UINT MSG_PROGRESS = WM_APP + 2;
constexpr UINT MSG_FINISH = WM_APP + 3;
// Control identifiers, passed as the menu handle when the buttons are created and returned in the
// low word of wParam with WM_COMMAND.
constexpr int ID_MAIN = 100;
constexpr int ID_CLOSE = 101;

const wchar_t CLASS_NAME[] = L"VelloraInstallerGUI";

// Point sizes as the toolkit reads them: points at the screen's DPI.
HFONT make_font(const wchar_t* face, int points, bool bold) {
    HDC screen = GetDC(nullptr);
    // Negative, so that Windows takes it as the character height without internal leading. At 96
    // DPI, 18 points give -(18 * 96 / 72) = -24.
    const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// Measures one line of text in a font without drawing it. The font must be selected into the
// device context first, and the previous one is put back before the context is released.
SIZE text_size(HWND hwnd, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    // The height is taken from the font, so it does not depend on which characters the text holds.
    size.cy = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size;
}

std::wstring window_text(HWND hwnd) {
    // One extra character leaves room for the terminator that GetWindowTextW writes; its return
    // value excludes it, so the resize below drops it again. An empty label gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// These three texts are built in one place because layout() measures them and paint() draws them;
// a difference between the two would cut the text or put it off centre.
std::wstring title_text() { return widen(std::string(APP_DISPLAY)); }
std::wstring version_text() {
    // The three escapes are the UTF-8 bytes of an em dash. The blank after them also ends the last
    // hexadecimal escape.
    return widen(std::string("Version ") + APP_VERSION + " \xE2\x80\x94 Service Windows autonome");
}
std::wstring folder_text() { return widen(std::string("Dossier : ") + INSTALL_DIR); }

// The logo decoded, scaled to 72 x 72 with the Lanczos filter, and laid over
// the window's background; nothing when the file is missing or unreadable.
HBITMAP load_logo(const std::string& path) {
    std::string bytes;
    {
        platform::KernelHandle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return nullptr;
        char buffer[1 << 14];
        DWORD n = 0;
        while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    }
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                              &channels, 4),
        stbi_image_free);
    if (!decoded) return nullptr;
    Rgba source{w, h, std::vector<std::uint8_t>(decoded.get(), decoded.get() + static_cast<std::size_t>(w) * h * 4)};
    const Rgba logo = resize_lanczos(source, 72, 72);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 72;
    info.bmiHeader.biHeight = -72;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    const int bg[3] = {GetBValue(BACKGROUND), GetGValue(BACKGROUND), GetRValue(BACKGROUND)};
    for (std::size_t p = 0; p < 72 * 72; ++p) {
        const int a = logo.pixels[p * 4 + 3];
        for (int c = 0; c < 3; ++c) {
            const int src = logo.pixels[p * 4 + (2 - c)];  // BGR in the bitmap
            out[p * 4 + c] = static_cast<std::uint8_t>((src * a + bg[c] * (255 - a) + 127) / 255);
        }
        out[p * 4 + 3] = 255;
    }
    return bitmap;
}

}  // namespace

// Leaves the window complete and visible, but installs nothing until the button is clicked. The
// brushes come first because the window class and the painting code use them.
InstallerGUI::InstallerGUI(std::vector<InstallStep> steps, const std::string& logo_path,
                           std::shared_ptr<const InstallReport> report, LogFn also_log)
    : steps_(std::move(steps)), report_(std::move(report)), also_log_(std::move(also_log)) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    background_brush_ = CreateSolidBrush(BACKGROUND);
    panel_brush_ = CreateSolidBrush(PANEL);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background_brush_;
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = CLASS_NAME;
    RegisterClassExW(&wc);

    // Fixed size, not resizable: the client area is 520 x 480, centred.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // AdjustWindowRectEx grows this client rectangle to the whole window, which makes left and top
    // negative. Adding them to the position below therefore centres the client area rather than
    // the outer frame: on a 1920-pixel-wide screen it starts at (1920 - 520) / 2 = 700.
    RECT frame{0, 0, WIDTH, HEIGHT};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - WIDTH) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - HEIGHT) / 2;
    const std::wstring title = widen(std::string("Installation \xE2\x80\x94 ") + APP_DISPLAY + " v" + APP_VERSION);
    // The last argument hands this object to window_proc, which receives messages before
    // CreateWindowExW returns.
    root_ = CreateWindowExW(0, CLASS_NAME, title.c_str(), style, left + frame.left, top + frame.top,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, this);
    // The controls are created and placed before the window is shown, so the first paint already
    // has its rectangles.
    build_ui(logo_path);
    ShowWindow(root_, SW_SHOWNORMAL);
    UpdateWindow(root_);
}

InstallerGUI::~InstallerGUI() {
    if (IsWindow(root_)) DestroyWindow(root_);
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(title_font_), static_cast<HGDIOBJ>(version_font_), static_cast<HGDIOBJ>(folder_font_),
          static_cast<HGDIOBJ>(log_font_), static_cast<HGDIOBJ>(button_font_), static_cast<HGDIOBJ>(close_font_),
          static_cast<HGDIOBJ>(background_brush_), static_cast<HGDIOBJ>(panel_brush_), static_cast<HGDIOBJ>(logo_)})
        if (object) DeleteObject(object);
}

void InstallerGUI::build_ui(const std::string& logo_path) {
    title_font_ = make_font(L"Arial", 18, true);
    version_font_ = make_font(L"Arial", 10, false);
    folder_font_ = make_font(L"Arial", 9, false);
    log_font_ = make_font(L"Courier New", 9, false);
    button_font_ = make_font(L"Arial", 11, true);
    close_font_ = make_font(L"Arial", 10, false);
    logo_ = load_logo(logo_path);

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Read-only, borderless, wrapping at words (no horizontal scrolling).
    log_text_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                                0, 0, 0, root_, nullptr, instance, nullptr);
    SendMessageW(log_text_, WM_SETFONT, reinterpret_cast<WPARAM>(log_font_), FALSE);
    btn_ = CreateWindowExW(0, L"BUTTON", L"  Installer  ", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, root_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_MAIN)), instance, nullptr);
    SendMessageW(btn_, WM_SETFONT, reinterpret_cast<WPARAM>(button_font_), FALSE);
    layout();
}

// Stacked from the top and centred, as the toolkit's packer would place them.
void InstallerGUI::layout() {
    // Takes a width, a top and a height and centres the box horizontally: a width of 72 spans 224
    // to 296, the bar's 460 spans 30 to 490.
    auto centred = [](int width, int y, int height) {
        RECT r{(WIDTH - width) / 2, y, (WIDTH - width) / 2 + width, y + height};
        return r;
    };
    // Running top edge of the next element. With a logo it goes 16, then 92 below the logo, and
    // the title starts at 96; without one the title starts at 4.
    int y = 0;
    if (logo_) {
        y += 16;
        logo_rect_ = centred(72, y, 72);
        y += 72 + 4;
    } else {
        logo_rect_ = {};
    }
    SIZE s = text_size(root_, title_font_, title_text());
    y += 4;
    title_rect_ = centred(s.cx, y, s.cy);
    y += s.cy + 4;
    s = text_size(root_, version_font_, version_text());
    version_rect_ = centred(s.cx, y, s.cy);
    y += s.cy;
    s = text_size(root_, folder_font_, folder_text());
    y += 10;
    folder_rect_ = centred(s.cx, y, s.cy);
    y += s.cy;
    y += 16;
    bar_rect_ = centred(460, y, 18);
    y += 18;

    // The buttons take their room at the bottom; the frame fills the rest.
    auto button_size = [&](HWND button, HFONT font) {
        // Six pixels of padding on each side of the label, so a button's size follows its current
        // text.
        SIZE t = text_size(root_, font, window_text(button));
        return SIZE{t.cx + 2 * 6, t.cy + 2 * 6};
    };
    // Runs upwards from the bottom edge. Without the close button the main button ends at 480 - 18
    // = 462; with it, the close button ends at 472 and the main button sits directly on top of it.
    int bottom = HEIGHT;
    if (close_btn_) {
        const SIZE c = button_size(close_btn_, close_font_);
        bottom -= 8 + c.cy;
        MoveWindow(close_btn_, (WIDTH - c.cx) / 2, bottom, c.cx, c.cy, TRUE);
    } else {
        bottom -= 18;
    }
    const SIZE b = button_size(btn_, button_font_);
    bottom -= b.cy;
    MoveWindow(btn_, (WIDTH - b.cx) / 2, bottom, b.cx, b.cy, TRUE);

    // Whatever height remains between bar and buttons, less 10 pixels at each end. The edit
    // control is inset by 9 on every side, 1 for the border that paint() draws and 8 for padding.
    frame_rect_ = {20, y + 10, WIDTH - 20, bottom - 10};
    MoveWindow(log_text_, frame_rect_.left + 1 + 8, frame_rect_.top + 1 + 8,
               frame_rect_.right - frame_rect_.left - 2 * 9, frame_rect_.bottom - frame_rect_.top - 2 * 9, TRUE);
    // Elements may have moved, so the whole window is erased and redrawn, not just the new places.
    InvalidateRect(root_, nullptr, TRUE);
}

void InstallerGUI::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(root_, &ps);
    SetBkMode(dc, TRANSPARENT);
    if (logo_) {
        // A bitmap can only be copied from a device context it is selected into. It is deselected
        // before that context is deleted, which leaves logo_ free for the next paint and for
        // deletion.
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, logo_);
        BitBlt(dc, logo_rect_.left, logo_rect_.top, 72, 72, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // The rectangle is passed by value because DrawTextW takes a modifiable one; the stored layout
    // stays as it was.
    auto text = [&](HFONT font, COLORREF colour, const std::wstring& s, RECT r) {
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, colour);
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    };
    text(title_font_, ACCENT, title_text(), title_rect_);
    text(version_font_, GREY, version_text(), version_rect_);
    text(folder_font_, GREY, folder_text(), folder_rect_);

    // Flat bar: the trough, then the filled part.
    FillRect(dc, &bar_rect_, panel_brush_);
    RECT filled = bar_rect_;
    // Multiplied before dividing to keep the integer precision: at 50 percent, 460 * 50 / 100 =
    // 230, so the fill ends at 30 + 230 = 260.
    filled.right = bar_rect_.left + (bar_rect_.right - bar_rect_.left) * progress_ / 100;
    HBRUSH accent = CreateSolidBrush(ACCENT);
    FillRect(dc, &filled, accent);
    DeleteObject(accent);

    // The log frame with its 1-pixel flat border.
    FillRect(dc, &frame_rect_, panel_brush_);
    HBRUSH border = CreateSolidBrush(RGB(0x3a, 0x3a, 0x5c));
    FrameRect(dc, &frame_rect_, border);
    DeleteObject(border);
    EndPaint(root_, &ps);
}

// Draws both buttons, telling them apart by window handle. A disabled button keeps its fill colour
// and only its label turns grey.
void InstallerGUI::draw_button(const DRAWITEMSTRUCT& item) {
    const bool is_close = item.hwndItem == close_btn_;
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    COLORREF fill = is_close ? (pressed ? CLOSE_PRESSED : CLOSE_BG) : (pressed ? ACCENT_PRESSED : ACCENT);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, disabled ? GREY : WHITE);
    HGDIOBJ old = SelectObject(item.hDC, is_close ? close_font_ : button_font_);
    // Read from the control each time, so a label changed with SetWindowTextW appears at the next
    // redraw.
    std::wstring label = window_text(item.hwndItem);
    RECT r = item.rcItem;
    DrawTextW(item.hDC, label.c_str(), static_cast<int>(label.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, old);
}

LRESULT CALLBACK InstallerGUI::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object arrives with this message and is stored in the window for later ones. root_ is
    // set here too, because handle() uses it while CreateWindowExW is still running.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<InstallerGUI*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->root_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<InstallerGUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE have no object yet, and WM_NCDESTROY is the window's
    // last one; both go to the default handling.
    if (!self || msg == WM_NCDESTROY) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT InstallerGUI::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: paint(); return 0;
        case WM_CTLCOLORSTATIC:  // the read-only log area
        case WM_CTLCOLOREDIT:
            SetTextColor(reinterpret_cast<HDC>(wp), LOG_TEXT);
            SetBkColor(reinterpret_cast<HDC>(wp), PANEL);
            return reinterpret_cast<LRESULT>(panel_brush_);
        case WM_DRAWITEM: draw_button(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_SETCURSOR:
            if ((reinterpret_cast<HWND>(wp) == btn_ || (close_btn_ && reinterpret_cast<HWND>(wp) == close_btn_)) &&
                IsWindowEnabled(reinterpret_cast<HWND>(wp))) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_COMMAND:
            if (LOWORD(wp) == ID_CLOSE || (LOWORD(wp) == ID_MAIN && state_ == State::done_with_warnings)) {
                DestroyWindow(root_);
            } else if (LOWORD(wp) == ID_MAIN && state_ == State::ready) {
                start_install();
            } else if (LOWORD(wp) == ID_MAIN && state_ == State::done) {
                open_config_gui();
            }
            return 0;
        case MSG_LOG: {
            std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lp));
            append_line(*line);
            return 0;
        }
        case MSG_PROGRESS:
            progress_ = static_cast<int>(wp);
            InvalidateRect(root_, &bar_rect_, FALSE);
            return 0;
        case MSG_FINISH: finish_install(wp != 0); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProcW(root_, msg, wp, lp);
}

void InstallerGUI::run() {
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, so the comparison with 0 ends the loop in
    // both cases.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Called from the worker thread. The optional second logger runs directly on that thread, whereas
// the window gets its own copy through the queue, since the caller's string may be gone by the
// time it is handled.
void InstallerGUI::log(const std::string& line) {
    if (also_log_) also_log_(line);
    auto* copy = new std::string(line);
    // Once posted, the copy belongs to the MSG_LOG handler. If posting fails, for instance because
    // the window is gone, it is still ours to free.
    if (!PostMessageW(root_, MSG_LOG, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
}

void InstallerGUI::set_progress(int value) { PostMessageW(root_, MSG_PROGRESS, static_cast<WPARAM>(value), 0); }

// Two blanks, the line and a line break, then scrolled to the end.
void InstallerGUI::append_line(const std::string& line) {
    // A multi-line edit control breaks lines at CR LF, not at a lone LF.
    std::wstring text = widen("  " + line) + L"\r\n";
    const int end = GetWindowTextLengthW(log_text_);
    // An empty selection at the end turns the replacement below into an append. FALSE there keeps
    // the text out of the undo buffer.
    SendMessageW(log_text_, EM_SETSEL, end, end);
    SendMessageW(log_text_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(log_text_, EM_SCROLLCARET, 0, 0);
}

void InstallerGUI::start_install() {
    if (state_ != State::ready) return;
    // State and button change before the thread starts, so a second click cannot launch another
    // installation.
    state_ = State::installing;
    EnableWindow(btn_, FALSE);
    SetWindowTextW(btn_, L"Installation...");
    // The new label has another width, so the button must be measured and centred again.
    layout();
    // Detached: closing the window ends the process, worker included.
    std::thread([this] { run_install(); }).detach();
}

// Body of the worker thread. Both callbacks only post to the window, and MSG_FINISH is posted last
// from the same thread, so it is handled after every log line and progress value.
void InstallerGUI::run_install() {
    const bool success = run_installation(
        steps_, [this](const std::string& line) { log(line); }, [this](int value) { set_progress(value); });
    PostMessageW(root_, MSG_FINISH, success ? 1 : 0, 0);
}

// Runs on the window's thread after the steps have ended, so *report_ can be read without a lock
// and lines go straight to append_line() instead of through the queue.
void InstallerGUI::finish_install(bool success) {
    const InstallSummary summary = install_summary(success, *report_);
    for (const auto& line : summary.lines) {
        if (also_log_) also_log_(line);
        append_line(line);
    }
    // Decides what the main button's next click does, and so has to match the label set below.
    state_ = success ? State::done : State::done_with_warnings;
    EnableWindow(btn_, TRUE);
    SetWindowTextW(btn_, widen(summary.main_button).c_str());
    // The close button exists only from here on, and only if the summary asks for it; layout() and
    // draw_button() recognise it by its handle.
    if (summary.close_button) {
        close_btn_ = CreateWindowExW(0, L"BUTTON", L"  Fermer  ", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0,
                                     root_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_CLOSE)),
                                     GetModuleHandleW(nullptr), nullptr);
        SendMessageW(close_btn_, WM_SETFONT, reinterpret_cast<WPARAM>(close_font_), FALSE);
    }
    layout();
    // Shown last, because MessageBoxW blocks until it is dismissed; the window behind it already
    // has its final labels and layout.
    if (summary.dialog_title)
        MessageBoxW(root_, widen(summary.dialog_text).c_str(), widen(*summary.dialog_title).c_str(),
                    MB_OK | MB_ICONINFORMATION);
}

void InstallerGUI::open_config_gui() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + widen(CONFIG_EXE) + L"\"";
    if (!CreateProcessW(widen(CONFIG_EXE).c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        widen(INSTALL_DIR).c_str(), &si, &pi)) {
        const DWORD code = GetLastError();
        platform::OwnedHandle<wchar_t*, &LocalFree> message;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(message.out()), 0, nullptr);
        std::wstring reason = message ? message.get() : L"";
        while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
        const std::wstring text =
            L"Impossible d'ouvrir la configuration :\n[WinError " + std::to_wstring(code) + L"] " + reason;
        MessageBoxW(root_, text.c_str(), L"Erreur", MB_OK | MB_ICONERROR);
        return;
    }
    // Started and left to run on its own.
    platform::KernelHandle thread(pi.hThread), process(pi.hProcess);
}

}  // namespace vellora::installer
