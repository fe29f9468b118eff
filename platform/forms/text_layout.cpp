// Pango text set-up shared by measurement and rendering.
#include "platform/forms/text_layout.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/runtime/run_time_error.h"

namespace eq::forms::detail {

namespace {

// The font map of pangocairo is per thread, and so is the measuring context.
// Both go when the thread ends, with the fonts the map has cached.
class ThreadFonts {
 public:
  ~ThreadFonts() {
    if (context_ != nullptr) {
      g_object_unref(context_);
      pango_cairo_font_map_set_default(nullptr);
    }
  }
  PangoContext* context() {
    if (context_ == nullptr) {
      context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
      configureContext(context_);
    }
    return context_;
  }

 private:
  PangoContext* context_ = nullptr;
};

}  // namespace

PangoContext* measuringContext() {
  thread_local ThreadFonts fonts;
  return fonts.context();
}

void checkUtf8(std::string_view text, const char* what) {
  const char* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              std::string(what) + ": text is not valid UTF-8 (bad byte at offset " +
                  std::to_string(end - text.data()) + ")");
  }
}

void configureContext(PangoContext* context) {
  pango_cairo_context_set_resolution(context, kDpi);
  // Unhinted metrics keep widths proportional to the font size; hinting of
  // the outlines stays slight so small text is still crisp.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

PangoLayout* newLayout(PangoContext* context, const Font& font, std::string_view text) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.name.c_str());
  pango_font_description_set_size(description, int(std::lround(double(font.size) * PANGO_SCALE)));
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

PixelExtent layoutExtent(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  PixelExtent extent;
  // A hair of tolerance so an exact pixel count is not pushed to the next one.
  extent.width = int(std::ceil(double(logical.width) / PANGO_SCALE - 1e-6));
  extent.height = int(std::ceil(double(logical.height) / PANGO_SCALE - 1e-6));
  extent.offsetX = double(logical.x) / PANGO_SCALE;
  return extent;
}

namespace {

// A layout lays out every caption and tick label again on each resize; the
// same few texts in the same few fonts come back every time, and Pango's
// layout dominates the cost. Results depend only on font and text.
class MeasureCache {
 public:
  const PixelExtent* find(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  void add(std::string key, PixelExtent extent) {
    if (entries_.size() >= kCapacity) entries_.clear();  // bounded; texts rarely vary
    entries_.emplace(std::move(key), extent);
  }

 private:
  static constexpr size_t kCapacity = 4096;
  std::unordered_map<std::string, PixelExtent> entries_;
};

std::string measureKey(const Font& font, std::string_view text) {
  std::string key;
  key.reserve(font.name.size() + text.size() + 8);
  key.append(font.name).push_back('\0');
  char size[sizeof font.size];
  std::memcpy(size, &font.size, sizeof size);
  key.append(size, sizeof size);
  key.push_back(font.bold ? 'b' : 'r');
  key.append(text);
  return key;
}

}  // namespace

PixelExtent measureText(const Font& font, std::string_view text) {
  thread_local MeasureCache cache;
  std::string key = measureKey(font, text);
  if (const PixelExtent* known = cache.find(key)) return *known;

  checkUtf8(text, "text measurement");
  if (text.size() > 0x7fffffff) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              "text of " + std::to_string(text.size()) + " bytes is too long to measure");
  }
  FpFlagsKeeper keeper;
  PangoLayout* layout = newLayout(measuringContext(), font, text);
  PixelExtent extent = layoutExtent(layout);
  g_object_unref(layout);
  cache.add(std::move(key), extent);
  return extent;
}

}  // namespace eq::forms::detail
