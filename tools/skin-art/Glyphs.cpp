/*
 * Draws one image of the artwork table with Cairo and writes it as a PNG. drawOutput sizes the
 * surface in pixels, scales the context so that drawings work in points, and gathers the row,
 * role, frame and colour in a Pen. It then tries the families of glyphs in turn: the pictures of
 * classic rows, shapes, a few special fills, and last the icon table, whose drawings use a unit
 * square. A drawing that cannot handle its argument sets Pen::error, and then no file is written.
 * Shapes are handled in two steps, a path first and then the painting that the layer's role asks
 * for.
 */
#include "Glyphs.h"

#include "camera/SPXSplitShootLayoutTable.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <memory>

namespace skinart {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A rectangle with y growing downwards, as in Cairo. It holds points on the canvas, or fractions
// when an Icon hands it to the path helpers.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    // Takes d off each side, so the size shrinks by twice that: {0, 0, 30, 20} inset by 2 is {2,
    // 2, 26, 16}. Nothing stops the size from going negative.
    Box inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    double shorter() const { return std::min(w, h); }
    // The largest square centred in the box.
    Box square() const {
        // A 30 x 20 box gives {5, 0, 20, 20}: full height, centred across.
        const double s = shorter();
        return {cx() - s / 2, cy() - s / 2, s, s};
    }
};

// Components run from 0 to 1. The default, opaque white, is the ink of a row that names no colour.
struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

// Takes "#RRGGBB" or "#RRGGBBAA" and nothing shorter. "#2cb34a" gives 44, 179 and 74 out of 255,
// about 0.17, 0.70 and 0.29, with alpha 1.
std::optional<Rgba> parseColour(const std::string& text) {
    unsigned value = 0;
    char tail = 0;
    // The length test refuses short forms such as "#fff", which %6x would accept. The %c refuses a
    // bad last digit: in "#12345g" the hex part ends early and g becomes a second converted item.
    if (text.size() == 7 && std::sscanf(text.c_str(), "#%6x%c", &value, &tail) == 1)
        return Rgba{((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, 1};
    // Alpha is the lowest byte here, so the three colour bytes sit eight bits higher than in the
    // short form.
    if (text.size() == 9 && std::sscanf(text.c_str(), "#%8x%c", &value, &tail) == 1)
        return Rgba{((value >> 24) & 255) / 255.0, ((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0,
                    (value & 255) / 255.0};
    return std::nullopt;
}

void setColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Everything a drawing needs besides the canvas.
struct Pen {
    cairo_t* cr;
    // Held by reference, so the Row has to outlive the Pen; drawOutput creates the Pen on its
    // stack and passes it down.
    const Row& row;
    // The layer's role as the table spells it, or "whole" for an image without layers.
    std::string role;
    // The number within a sequence, or -1 outside one. Animations take it as a step in time, while
    // "board" and "brushtile" take it as the index that picks colours and motif.
    int frame;
    Rgba ink;            // the main colour
    std::string error;   // set by a drawing that cannot handle its argument
};

// ---- Path helpers -------------------------------------------------------------------------

// A rectangle with a separate radius per corner (top-left, top-right, bottom-right, bottom-left).
void cornerRect(cairo_t* cr, Box b, double tl, double tr, double br, double bl) {
    // Runs clockwise on screen from the end of the top-left corner. The radii are used as given:
    // two on one side have to fit that side together, which roundedRect sees to but direct callers
    // must watch themselves.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, b.x + tl, b.y);
    cairo_line_to(cr, b.x + b.w - tr, b.y);
    // Cairo's angles grow clockwise on screen because y points down: -kPi / 2 is up and 0 is
    // right, so this is the top right quarter. With radius 0 the line before it already ends in
    // the corner, and the arc is left out.
    if (tr > 0) cairo_arc(cr, b.x + b.w - tr, b.y + tr, tr, -kPi / 2, 0);
    cairo_line_to(cr, b.x + b.w, b.y + b.h - br);
    if (br > 0) cairo_arc(cr, b.x + b.w - br, b.y + b.h - br, br, 0, kPi / 2);
    cairo_line_to(cr, b.x + bl, b.y + b.h);
    if (bl > 0) cairo_arc(cr, b.x + bl, b.y + b.h - bl, bl, kPi / 2, kPi);
    cairo_line_to(cr, b.x, b.y + tl);
    if (tl > 0) cairo_arc(cr, b.x + tl, b.y + tl, tl, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The radius is cut to half the shorter side, where the ends turn into half circles: on a 100 x 20
// box, 50 becomes 10. A caller can therefore ask for too much and get a pill.
void roundedRect(cairo_t* cr, Box b, double r) {
    r = std::min(r, b.shorter() / 2);
    cornerRect(cr, b, r, r, r, r);
}

// The new sub-path keeps cairo_arc from drawing a line from the current point to the circle's
// start, so several circles can be gathered in one path.
void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

// std::stod reads a leading number, so "12pt" counts as 12. Text without one makes it throw, and
// the fallback applies; a bare flag such as "ring" has an empty value and takes its default width
// this way.
double number(const Row& row, const std::string& key, double fallback) {
    if (!row.hasOption(key)) return fallback;
    try {
        return std::stod(row.option(key));
    } catch (...) {
        return fallback;
    }
}

// ---- Shapes -------------------------------------------------------------------------------

// Builds the path of a shape glyph in b; false when the glyph is not a shape. Open edges run
// 2 points past the canvas (see Glyphs.h).
bool shapePath(Pen& pen, const std::string& glyph, Box b) {
    cairo_t* cr = pen.cr;
    const std::string& arg = pen.row.argument;
    // The outline of an open side has to fall outside the image. With a popup 40 points high the
    // path ends at 42, and a 1-point border, stroked 2 wide, covers 41 to 43 there, so nothing of
    // it shows.
    const double past = 2;
    // Without option "r" the radius is a quarter of the shorter side: 10 points on a 60 x 40
    // canvas.
    const double r = number(pen.row, "r", b.shorter() / 4);
    if (glyph == "rect") {
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    } else if (glyph == "rounded-rect") {
        roundedRect(cr, b, r);
    } else if (glyph == "pill") {
        roundedRect(cr, b, b.shorter() / 2);
    } else if (glyph == "circle") {
        circle(cr, b.cx(), b.cy(), b.shorter() / 2);
    } else if (glyph == "popup") {
        // The boxes grow on their open sides and keep the others where they are: "bottom-right"
        // moves x back by 2 and widens by 2, so its right edge stays put. A wrong argument sets
        // the error and still answers true, since the glyph itself is a shape.
        if (arg == "top") cornerRect(cr, {b.x, b.y, b.w, b.h + past}, r, r, 0, 0);
        else if (arg == "bottom") cornerRect(cr, {b.x, b.y - past, b.w, b.h + past}, 0, 0, r, r);
        else if (arg == "bottom-left") cornerRect(cr, {b.x, b.y - past, b.w + past, b.h + past}, 0, 0, 0, r);
        else if (arg == "bottom-right") cornerRect(cr, {b.x - past, b.y - past, b.w + past, b.h + past}, 0, 0, r, 0);
        else pen.error = "popup needs top, bottom, bottom-left or bottom-right";
    } else if (glyph == "bubble") {
        // A third of a callout bubble: the body above a 10-point pointer band, the pointer in
        // the middle piece.
        const double band = 10;
        // The pointer band is left free below the side pieces as well, so the three pieces have
        // bodies of one height and line up.
        const Box body{b.x, b.y, b.w, b.h - band};
        if (arg == "left") cornerRect(cr, {body.x, body.y, body.w + past, body.h}, r, 0, 0, r);
        else if (arg == "right") cornerRect(cr, {body.x - past, body.y, body.w + past, body.h}, 0, r, r, 0);
        else if (arg == "middle") {
            // The middle piece is open on both sides, so it runs 2 points past each. The pointer
            // is a second closed figure whose 16-point base lies on the bottom edge of the body
            // and whose tip touches the bottom of the canvas.
            cairo_rectangle(cr, body.x - past, body.y, body.w + 2 * past, body.h);
            cairo_move_to(cr, b.cx() - 8, body.y + body.h);
            cairo_line_to(cr, b.cx(), b.y + b.h);
            cairo_line_to(cr, b.cx() + 8, body.y + body.h);
            cairo_close_path(cr);
        } else pen.error = "bubble needs left, middle or right";
    } else if (glyph == "tab") {
        // The square ends stay on the canvas edge here, unlike the open edges of a popup, so a
        // border goes around the whole tab.
        if (arg == "left") cornerRect(cr, b, r, 0, 0, r);
        else if (arg == "right") cornerRect(cr, b, 0, r, r, 0);
        else pen.error = "tab needs left or right";
    } else if (glyph == "tab-top") {
        cornerRect(cr, {b.x, b.y, b.w, b.h + past}, r, r, 0, 0);
    } else if (glyph == "strip-tab") {
        // A strip along the bottom with a raised tab at one end (the tab of the close button).
        const double tabWidth = number(pen.row, "tab", 60);
        const double stripTop = b.y + b.h * 0.45;
        // Any argument but "left" is laid out as "right", so the path is well formed even when the
        // next line records an error.
        const bool right = arg != "left";
        if (arg != "left" && arg != "right") pen.error = "strip-tab needs left or right";
        const double tabLeft = right ? b.x + b.w - tabWidth - 3 : b.x + 3;
        const double tabRight = tabLeft + tabWidth;
        // At most half the tab's width, so that the two top corners meet in the middle at worst
        // and do not cross.
        const double tr = std::min(r, tabWidth / 2);
        cairo_move_to(cr, b.x, b.y + b.h + past);
        cairo_line_to(cr, b.x, stripTop);
        cairo_line_to(cr, tabLeft, stripTop);
        // Cairo joins an arc to the current point with a straight line; that line is the tab's
        // left side, from the strip up to where the corner begins. The right side comes from the
        // line_to after the second arc.
        cairo_arc(cr, tabLeft + tr, b.y + tr, tr, kPi, 3 * kPi / 2);
        cairo_arc(cr, tabRight - tr, b.y + tr, tr, 3 * kPi / 2, 2 * kPi);
        cairo_line_to(cr, tabRight, stripTop);
        cairo_line_to(cr, b.x + b.w, stripTop);
        cairo_line_to(cr, b.x + b.w, b.y + b.h + past);
        cairo_close_path(cr);
    } else if (glyph == "pointer") {
        // A triangle whose base joins the body it points away from.
        if (arg == "up") {
            cairo_move_to(cr, b.x, b.y + b.h);
            cairo_line_to(cr, b.cx(), b.y);
            cairo_line_to(cr, b.x + b.w, b.y + b.h);
            cairo_line_to(cr, b.x + b.w, b.y + b.h + past);
            cairo_line_to(cr, b.x, b.y + b.h + past);
        } else if (arg == "down") {
            cairo_move_to(cr, b.x, b.y);
            cairo_line_to(cr, b.cx(), b.y + b.h);
            cairo_line_to(cr, b.x + b.w, b.y);
            cairo_line_to(cr, b.x + b.w, b.y - past);
            cairo_line_to(cr, b.x, b.y - past);
        } else if (arg == "left") {
            cairo_move_to(cr, b.x + b.w, b.y);
            cairo_line_to(cr, b.x, b.cy());
            cairo_line_to(cr, b.x + b.w, b.y + b.h);
            cairo_line_to(cr, b.x + b.w + past, b.y + b.h);
            cairo_line_to(cr, b.x + b.w + past, b.y);
        } else if (arg == "right") {
            cairo_move_to(cr, b.x, b.y);
            cairo_line_to(cr, b.x + b.w, b.cy());
            cairo_line_to(cr, b.x, b.y + b.h);
            cairo_line_to(cr, b.x - past, b.y + b.h);
            cairo_line_to(cr, b.x - past, b.y);
        } else {
            pen.error = "pointer needs up, down, left or right";
        }
        // Closing is harmless after a wrong argument: with no current point Cairo does nothing.
        cairo_close_path(cr);
    } else if (glyph == "pin" || glyph == "pin-body" || glyph == "pin-center") {
        // The value pin: a rounded body over the upper 80 % and a pointer below it.
        const double bodyBottom = b.y + b.h * 0.8;
        // Half the pointer's base, 7 points or a quarter of a narrow pin's width. On a 40 x 50
        // canvas the body ends at 40, the base runs from 13 to 27 and the tip is at 50.
        const double half = std::min(7.0, b.w / 4);
        // The corners are limited by the body's height, not the canvas's, as the body is the lower
        // of the two.
        const double br = std::min(r, (bodyBottom - b.y) / 2);
        if (glyph == "pin-body") {
            roundedRect(cr, {b.x, b.y, b.w, bodyBottom - b.y}, br);
        } else if (glyph == "pin-center") {
            // The pointer alone, widened upwards so that it reaches 2 points into the area of the
            // body.
            cairo_move_to(cr, b.cx() - half - past, bodyBottom - past);
            cairo_line_to(cr, b.cx() - half, bodyBottom);
            cairo_line_to(cr, b.cx(), b.y + b.h);
            cairo_line_to(cr, b.cx() + half, bodyBottom);
            cairo_line_to(cr, b.cx() + half + past, bodyBottom - past);
            cairo_close_path(cr);
        } else {
            // Body and pointer form a single outline here, so a border follows the edge around the
            // tip and no line crosses between the two.
            cairo_move_to(cr, b.x + br, b.y);
            cairo_arc(cr, b.x + b.w - br, b.y + br, br, -kPi / 2, 0);
            cairo_arc(cr, b.x + b.w - br, bodyBottom - br, br, 0, kPi / 2);
            cairo_line_to(cr, b.cx() + half, bodyBottom);
            cairo_line_to(cr, b.cx(), b.y + b.h);
            cairo_line_to(cr, b.cx() - half, bodyBottom);
            cairo_arc(cr, b.x + br, bodyBottom - br, br, kPi / 2, kPi);
            cairo_arc(cr, b.x + br, b.y + br, br, kPi, 3 * kPi / 2);
            cairo_close_path(cr);
        }
    } else {
        // Tells drawOutput to try the other families of glyphs; it is not an error.
        return false;
    }
    return true;
}

// Paints the path that shapePath left on the context, in the way the role asks for. The branches
// use the path up or clear it, so nothing is left for a later fill to pick up.
void drawShape(Pen& pen, Box canvas) {
    cairo_t* cr = pen.cr;
    setColour(cr, pen.ink);
    const double border = number(pen.row, "border", 1);
    // Applies to the two roles that use the border. On a canvas 20 points high a border of 10 is
    // refused, as the bands from both sides would meet. The negated comparison also refuses NaN.
    if ((pen.role == "fill" || pen.role == "edge") && (!(border > 0) || border * 2 >= canvas.shorter())) {
        // Wider borders leave stray islands inside the clearing stroke instead of nothing.
        cairo_new_path(cr);
        pen.error = "border must be above 0 and below half the shorter side";
        return;
    }
    if (pen.role == "whole" && pen.row.hasOption("ring")) {
        // The edge only: the stroke is clipped to the shape so its width lies inside.
        cairo_save(cr);
        // The path has to survive the clip, since the same path is stroked next. A ring of 1 is
        // stroked 2 wide; the outer half falls outside the clip and 1 point remains.
        cairo_clip_preserve(cr);
        cairo_set_line_width(cr, 2 * number(pen.row, "ring", 1));
        cairo_stroke(cr);
        cairo_restore(cr);
    } else if (pen.role == "edge") {
        // The same clipped stroke with the width of the border. It covers just the band that role
        // "fill" cuts away, so the two layers meet without overlapping and can be tinted apart.
        cairo_save(cr);
        cairo_clip_preserve(cr);
        cairo_set_line_width(cr, 2 * border);
        cairo_stroke(cr);
        cairo_restore(cr);
    } else if (pen.role == "whole" || pen.role == "outline") {
        cairo_fill(cr);
    } else if (pen.role == "fill") {
        // The shape less its border: fill, then cut a band along the inside of the edge away.
        // The band is cut with DEST_OUT, not CLEAR: Cairo drops a clearing stroke along a
        // pixel-aligned rectangle that covers the whole canvas, and the fill would hide its outline.
        cairo_fill_preserve(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        // DEST_OUT removes as much as the source is opaque, so the colour must have alpha 1. A
        // half-transparent ink left in place would leave part of the fill in the band.
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_set_line_width(cr, 2 * border);
        cairo_stroke(cr);
        cairo_restore(cr);
    } else {
        // Drops the path of the unknown role before the error is reported.
        cairo_new_path(cr);
        pen.error = "shapes take the roles outline, fill and edge, not \"" + pen.role + "\"";
    }
}

// ---- Crop shapes --------------------------------------------------------------------------

// The shape crop's icons are drawn from the outlines of the app's own shapes file (a 320-unit
// square, curve commands listing their end point first), so icon and cut always agree. Answers
// false when the file or the shape is missing.
bool traceCropShape(cairo_t* cr, int number) {
    // The file is read and parsed once, on the first call, and kept for the rest of the run. A
    // missing or malformed file gives a discarded value, which is no object, so each call then
    // answers false.
    static const nlohmann::json shapes = [] {
        std::ifstream in(SKIN_ART_SHAPES_FILE);
        return nlohmann::json::parse(in, nullptr, false);
    }();
    if (!shapes.is_object() || !shapes.contains("shapeList")) return false;
    // The number is padded to two digits: 3 looks for "camera_crop_shape03_01".
    char name[40];
    std::snprintf(name, sizeof name, "camera_crop_shape%02d_01", number);
    for (const auto& shape : shapes["shapeList"]) {
        if (shape.value("name", "") != name) continue;
        // The path starts empty and is left on the context, neither filled nor stroked, for the
        // caller to use.
        cairo_new_path(cr);
        for (const auto& element : shape.value("pathList", nlohmann::json::array())) {
            const std::string type = element.value("pathType", "");
            const auto points = element.value("pointList", nlohmann::json::array());
            // Brings the file's units to the unit square: 160 becomes 0.5. A missing coordinate
            // counts as 0.
            auto p = [&points](std::size_t k) {
                return std::pair<double, double>(points[k].value("xPos", 0.0) / 320, points[k].value("yPos", 0.0) / 320);
            };
            // A command takes effect only with its proper number of points; others are passed
            // over.
            if (type == "M" && points.size() == 1) cairo_move_to(cr, p(0).first, p(0).second);
            else if (type == "L" && points.size() == 1) cairo_line_to(cr, p(0).first, p(0).second);
            else if (type == "QC" && points.size() == 2) {
                // Cairo has cubic curves only, so a quadratic one is raised: each new control
                // point lies two thirds of the way from an end to the single control point. In one
                // coordinate, start 0, control 0.3 and end 0.6 give 0.2 and 0.4. The start is the
                // current point, so it has to be read before the curve is added.
                double x0 = 0, y0 = 0;
                cairo_get_current_point(cr, &x0, &y0);
                const auto [cx, cy] = p(1);
                const auto [x, y] = p(0);
                cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                               y + 2.0 / 3 * (cy - y), x, y);
            } else if (type == "CC" && points.size() == 3)
                cairo_curve_to(cr, p(1).first, p(1).second, p(2).first, p(2).second, p(0).first, p(0).second);
            else if (type == "Z") cairo_close_path(cr);
        }
        return true;
    }
    return false;
}

// ---- Icons on a unit square ---------------------------------------------------------------

// Icon drawings use coordinates 0..1 on the square they are given.
struct Icon {
    // Borrowed from the caller, who has already set the transform to the unit square, the round
    // caps and the colour.
    cairo_t* cr;
    double weight;  // line width in units of the square

    // An open line through the points, stroked at once; stroking empties the path, so the next
    // drawing starts afresh.
    void line(std::initializer_list<std::pair<double, double>> points) const {
        bool first = true;
        for (const auto& [x, y] : points) {
            if (first) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
            first = false;
        }
        stroke();
    }
    // Like line, but closed and filled. The fill needs no line width, so weight plays no part.
    void polygon(std::initializer_list<std::pair<double, double>> points) const {
        bool first = true;
        for (const auto& [x, y] : points) {
            if (first) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
            first = false;
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // scale multiplies the icon's own weight. The width is in the units of the transform in force:
    // a weight of 0.085 on a 24-point square is about 2 points.
    void stroke(double scale = 1) const {
        cairo_set_line_width(cr, weight * scale);
        cairo_stroke(cr);
    }
    void ring(double cx, double cy, double r, double scale = 1) const {
        circle(cr, cx, cy, r);
        stroke(scale);
    }
    void dot(double cx, double cy, double r) const {
        circle(cr, cx, cy, r);
        cairo_fill(cr);
    }
    // The line is centred on the rectangle, so half its width lies outside x, y, w and h. Drawings
    // near the edge have to leave room for it.
    void frame(double x, double y, double w, double h, double r = 0.06, double scale = 1) const {
        roundedRect(cr, {x, y, w, h}, r);
        stroke(scale);
    }
    void block(double x, double y, double w, double h, double r = 0.06) const {
        roundedRect(cr, {x, y, w, h}, r);
        cairo_fill(cr);
    }
    // Erases what follows (the gaps of a slash, holes, letters cut out of a fill).
    template <typename F>
    void erase(F&& draw) const {
        // CLEAR removes whatever draw paints, without regard to its colour. The operator belongs
        // to the saved state, so drawing is back to normal afterwards, while the path does not:
        // draw has to use up what it adds.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        draw();
        cairo_restore(cr);
    }
    // The "off" slash: a clear band with a line in it.
    void slash() const {
        // The cleared band is three line widths wide and the line fills the middle one, so a gap
        // of one width stays free on either side whatever the weight.
        erase([&] {
            cairo_move_to(cr, 0.14, 0.14);
            cairo_line_to(cr, 0.86, 0.86);
            stroke(3);
        });
        cairo_move_to(cr, 0.14, 0.14);
        cairo_line_to(cr, 0.86, 0.86);
        stroke();
    }
    // Bold text centred at (cx, cy) with the given cap height in units.
    void text(const std::string& words, double cx, double cy, double size, bool outline = false) const {
        // size goes to Cairo as the font size. The centring below works with the measured ink, so
        // letters of any height sit in the middle.
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, words.c_str(), &extents);
        // A text is placed by its origin, and the bearings lead from there to the ink's corner.
        // Ink 0.4 wide with a bearing of 0.05, centred on 0.5, starts from 0.25 and covers 0.3 to
        // 0.7.
        cairo_move_to(cr, cx - extents.width / 2 - extents.x_bearing, cy - extents.height / 2 - extents.y_bearing);
        // The letters become a path rather than shown text, so they can be stroked as outlines as
        // well as filled.
        cairo_text_path(cr, words.c_str());
        if (outline) stroke(0.6);
        else cairo_fill(cr);
    }
    // angle is the direction the arrow points in. The barbs leave the tip 2.5 radians, about 143
    // degrees, to either side of it and so point backwards: with angle 0 and size 0.16 they end
    // 0.13 behind the tip and 0.10 above and below.
    void arrowHead(double x, double y, double angle, double size = 0.16) const {
        cairo_move_to(cr, x + size * std::cos(angle + 2.5), y + size * std::sin(angle + 2.5));
        cairo_line_to(cr, x, y);
        cairo_line_to(cr, x + size * std::cos(angle - 2.5), y + size * std::sin(angle - 2.5));
        stroke();
    }
    // A framed landscape, two hills and a sun, placed by fractions of the given box, so the icons
    // that use it can size it freely.
    void picture(double x, double y, double w, double h) const {
        frame(x, y, w, h);
        cairo_move_to(cr, x + w * 0.1, y + h * 0.88);
        cairo_line_to(cr, x + w * 0.36, y + h * 0.45);
        cairo_line_to(cr, x + w * 0.56, y + h * 0.72);
        cairo_line_to(cr, x + w * 0.7, y + h * 0.56);
        cairo_line_to(cr, x + w * 0.9, y + h * 0.88);
        cairo_close_path(cr);
        cairo_fill(cr);
        dot(x + w * 0.74, y + h * 0.28, std::min(w, h) * 0.1);
    }
    void camera() const {
        frame(0.1, 0.3, 0.8, 0.52, 0.1);
        block(0.34, 0.17, 0.32, 0.16, 0.04);
        ring(0.5, 0.56, 0.15);
    }
    void house() const {
        line({{0.12, 0.5}, {0.5, 0.16}, {0.88, 0.5}});
        line({{0.24, 0.42}, {0.24, 0.84}, {0.76, 0.84}, {0.76, 0.42}});
        block(0.42, 0.6, 0.16, 0.24, 0.02);
    }
    // dx moves the whole bolt sideways; the "auto" variant uses -0.1 to make room for its letter.
    void bolt(double dx = 0) const {
        polygon({{0.58 + dx, 0.08}, {0.26 + dx, 0.56}, {0.47 + dx, 0.56}, {0.4 + dx, 0.92}, {0.74 + dx, 0.42},
                 {0.53 + dx, 0.42}, {0.62 + dx, 0.08}});
    }
    void letterA(double cx, double cy, double size, bool outline) const {
        text("A", cx, cy, size, outline);
    }
};

// The palette's holes: three paint wells and the thumb hole.
struct Hole {
    // Centre and radius in units of the square.
    double x, y, r;
};
// Shared by the palette icon, which erases these circles, and by iconParts, which draws rims
// around them. Moving one here moves both.
constexpr Hole kPaletteWells[] = {{0.34, 0.36, 0.07}, {0.56, 0.28, 0.07}, {0.7, 0.46, 0.07}};
constexpr Hole kPaletteThumb = {0.56, 0.72, 0.11};

using IconDraw = std::function<void(const Icon&, Pen&)>;

// Maps a glyph name to its drawing; built on the first call and reused. drawOutput sets up the
// unit square, round caps and the ink before it calls an entry. An entry that takes an argument
// reads it from the pen's row and sets pen.error for one it cannot draw.
const std::map<std::string, IconDraw>& icons() {
    static const std::map<std::string, IconDraw> table = {
        {"close", [](const Icon& i, Pen&) { i.line({{0.24, 0.24}, {0.76, 0.76}}); i.line({{0.76, 0.24}, {0.24, 0.76}}); }},
        {"check", [](const Icon& i, Pen&) { i.line({{0.2, 0.52}, {0.42, 0.73}, {0.8, 0.3}}); }},
        {"exclam", [](const Icon& i, Pen&) { i.line({{0.5, 0.2}, {0.5, 0.6}}); i.dot(0.5, 0.79, 0.065); }},
        {"more", [](const Icon& i, Pen&) { for (double x : {0.24, 0.5, 0.76}) i.dot(x, 0.5, 0.075); }},
        {"plus", [](const Icon& i, Pen&) { i.line({{0.5, 0.2}, {0.5, 0.8}}); i.line({{0.2, 0.5}, {0.8, 0.5}}); }},
        {"minus", [](const Icon& i, Pen&) { i.line({{0.2, 0.5}, {0.8, 0.5}}); }},
        // A movie player's play triangle and stop square.
        {"play", [](const Icon& i, Pen&) { i.polygon({{0.3, 0.2}, {0.8, 0.5}, {0.3, 0.8}}); }},
        {"stop", [](const Icon& i, Pen&) { i.block(0.27, 0.27, 0.46, 0.46); }},
        {"chevron", [](const Icon& i, Pen& pen) {
             // The bend sits a little off the centre towards the side it points to, and the arms
             // keep one length in each pair of directions.
             const std::string& a = pen.row.argument;
             if (a == "left") i.line({{0.62, 0.18}, {0.32, 0.5}, {0.62, 0.82}});
             else if (a == "right") i.line({{0.38, 0.18}, {0.68, 0.5}, {0.38, 0.82}});
             else if (a == "up") i.line({{0.18, 0.64}, {0.5, 0.34}, {0.82, 0.64}});
             else if (a == "down") i.line({{0.18, 0.36}, {0.5, 0.66}, {0.82, 0.36}});
             else pen.error = "chevron needs left, right, up or down";
         }},
        {"download", [](const Icon& i, Pen&) {
             i.line({{0.5, 0.16}, {0.5, 0.64}});
             i.line({{0.28, 0.44}, {0.5, 0.66}, {0.72, 0.44}});
             i.line({{0.2, 0.72}, {0.2, 0.84}, {0.8, 0.84}, {0.8, 0.72}});
         }},
        {"camera", [](const Icon& i, Pen&) { i.camera(); }},
        // A waste can with ribs; "open" lifts its lid and tips it back.
        {"trash", [](const Icon& i, Pen& pen) {
             // The can and its ribs are the same in both states; only the lid and its handle
             // differ, so the two images match when one replaces the other.
             i.line({{0.26, 0.36}, {0.32, 0.88}, {0.68, 0.88}, {0.74, 0.36}});
             i.line({{0.43, 0.48}, {0.45, 0.76}});
             i.line({{0.57, 0.48}, {0.55, 0.76}});
             if (pen.row.argument == "open") {
                 i.line({{0.16, 0.24}, {0.8, 0.08}});
                 i.line({{0.4, 0.17}, {0.4, 0.09}, {0.56, 0.05}, {0.58, 0.13}});
             } else if (pen.row.argument.empty()) {
                 i.line({{0.18, 0.28}, {0.82, 0.28}});
                 i.line({{0.4, 0.28}, {0.4, 0.18}, {0.6, 0.18}, {0.6, 0.28}});
             } else {
                 pen.error = "trash takes no argument or open";
             }
         }},
        {"shutter", [](const Icon& i, Pen&) { i.ring(0.5, 0.5, 0.4); i.dot(0.5, 0.5, 0.27); }},
        {"home", [](const Icon& i, Pen&) { i.house(); }},
        {"palette", [](const Icon& i, Pen&) {
             i.dot(0.5, 0.5, 0.4);
             // The holes come after the disc, since erasing affects only what has been painted
             // before.
             i.erase([&] {
                 for (const auto& well : kPaletteWells) i.dot(well.x, well.y, well.r);
                 i.dot(kPaletteThumb.x, kPaletteThumb.y, kPaletteThumb.r);
             });
         }},
        {"flip", [](const Icon& i, Pen&) {
             // A filled half and an outlined half on either side of a dashed axis. The last point
             // of the outline repeats the first, as line does not close its path.
             i.polygon({{0.42, 0.24}, {0.42, 0.78}, {0.1, 0.78}});
             i.line({{0.58, 0.24}, {0.58, 0.78}, {0.9, 0.78}, {0.58, 0.24}});
             const double dashes[] = {0.06, 0.05};
             // The dash pattern is part of the context's state and its lengths are in units of the
             // square. It is switched off after the line, or later strokes of the same image would
             // be dashed too.
             cairo_set_dash(i.cr, dashes, 2, 0);
             i.line({{0.5, 0.08}, {0.5, 0.92}});
             cairo_set_dash(i.cr, nullptr, 0, 0);
         }},
        {"layout", [](const Icon& i, Pen&) {
             i.frame(0.14, 0.14, 0.72, 0.72);
             i.line({{0.5, 0.14}, {0.5, 0.86}});
             i.line({{0.5, 0.5}, {0.86, 0.5}});
         }},
        {"frame", [](const Icon& i, Pen&) { i.frame(0.12, 0.12, 0.76, 0.76, 0.04, 1.6); i.frame(0.32, 0.32, 0.36, 0.36, 0.02, 0.7); }},
        {"dimmed-frame", [](const Icon& i, Pen&) {
             // The dashes are for the outer frame alone; the pattern is cleared before the block
             // is drawn.
             const double dashes[] = {0.08, 0.06};
             cairo_set_dash(i.cr, dashes, 2, 0);
             i.frame(0.1, 0.1, 0.8, 0.8, 0.04);
             cairo_set_dash(i.cr, nullptr, 0, 0);
             i.block(0.28, 0.28, 0.44, 0.44, 0.04);
         }},
        {"picture", [](const Icon& i, Pen&) { i.picture(0.12, 0.2, 0.76, 0.6); }},
        {"picture-off", [](const Icon& i, Pen&) { i.picture(0.12, 0.2, 0.76, 0.6); i.slash(); }},
        {"album", [](const Icon& i, Pen&) {
             // Two edges of a second picture show behind the first, at the top and on the right.
             i.line({{0.22, 0.18}, {0.86, 0.18}, {0.86, 0.66}});
             i.picture(0.12, 0.3, 0.62, 0.52);
         }},
        {"brush", [](const Icon& i, Pen&) {
             i.line({{0.82, 0.16}, {0.46, 0.54}});
             cairo_move_to(i.cr, 0.42, 0.52);
             // Two curves make the bristles: one from the handle down to the tip, one back up to
             // it. They are closed and filled as one figure.
             cairo_curve_to(i.cr, 0.2, 0.5, 0.3, 0.78, 0.12, 0.86);
             cairo_curve_to(i.cr, 0.42, 0.9, 0.56, 0.74, 0.48, 0.58);
             cairo_close_path(i.cr);
             cairo_fill(i.cr);
         }},
        {"magnifier", [](const Icon& i, Pen&) { i.ring(0.44, 0.44, 0.25); i.line({{0.62, 0.62}, {0.84, 0.84}}); }},
        {"info", [](const Icon& i, Pen&) { i.ring(0.5, 0.5, 0.4); i.dot(0.5, 0.31, 0.06); i.line({{0.5, 0.46}, {0.5, 0.72}}); }},
        {"tap", [](const Icon& i, Pen&) {
             i.dot(0.5, 0.5, 0.13);
             i.ring(0.5, 0.5, 0.27);
             // An arc over the top, from 207 to 333 degrees. The ring before it was stroked, so
             // the path is empty and no line leads into the arc.
             cairo_arc(i.cr, 0.5, 0.5, 0.42, kPi * 1.15, kPi * 1.85);
             i.stroke();
         }},
        {"layers", [](const Icon& i, Pen&) {
             // The order builds the overlap: the back sheet is filled, the place of the front
             // sheet is cleared out of it, and the front frame is drawn last. Framing first would
             // lose part of the line to the clearing.
             i.block(0.3, 0.3, 0.56, 0.56);
             i.erase([&] { i.block(0.14, 0.14, 0.56, 0.56); });
             i.frame(0.14, 0.14, 0.56, 0.56);
         }},
        {"refresh", [](const Icon& i, Pen&) {
             // A circular arrow: most of a circle, open at the top right, with its head there.
             const double start = -kPi / 2 + 0.55;
             // The gap is 0.9 radians, about 52 degrees: the arc starts 31 degrees past the top
             // and runs clockwise until it is about 20 degrees short of it.
             const double end = start + 2 * kPi - 0.9;
             cairo_new_sub_path(i.cr);
             cairo_arc(i.cr, 0.5, 0.5, 0.3, start, end);
             i.stroke();
             // The head sits on the arc's end. Going clockwise, the direction of travel on a
             // circle is the angle plus a quarter turn.
             i.arrowHead(0.5 + 0.3 * std::cos(end), 0.5 + 0.3 * std::sin(end), end + kPi / 2, 0.14);
         }},
        {"spinner", [](const Icon& p, Pen& pen) {
             // One frame of a turning spinner: eight spokes fading behind the brightest one, which
             // advances one spoke per frame (frames count from 1).
             const Rgba ink = pen.ink;
             // Frames 1 to 8 put the head on spokes 0 to 7, and frame 9 starts over. An image
             // outside a sequence has frame -1 and shows the first position.
             const int head = pen.frame < 1 ? 0 : (pen.frame - 1) % 8;
             for (int k = 0; k < 8; ++k) {
                 const double angle = -kPi / 2 + k * kPi / 4;
                 // How many steps the spoke trails the head; the added 8 keeps the remainder from
                 // going negative. With the head at 2, spoke 2 gives 0, spoke 1 gives 1 and spoke
                 // 3, the next to be reached, gives 7.
                 const int behind = (head - k + 8) % 8;
                 // Opacity drops by 0.11 a step, from 1 at the head to 0.23 at the spoke furthest
                 // behind, multiplied by the ink's own alpha.
                 cairo_set_source_rgba(p.cr, ink.r, ink.g, ink.b, ink.a * (1.0 - behind * 0.11));
                 cairo_set_line_cap(p.cr, CAIRO_LINE_CAP_ROUND);
                 p.line({{0.5 + 0.2 * std::cos(angle), 0.5 + 0.2 * std::sin(angle)},
                         {0.5 + 0.38 * std::cos(angle), 0.5 + 0.38 * std::sin(angle)}});
             }
         }},
        {"shuffle", [](const Icon& i, Pen&) {
             i.line({{0.12, 0.3}, {0.36, 0.3}, {0.6, 0.7}, {0.86, 0.7}});
             i.line({{0.12, 0.7}, {0.36, 0.7}, {0.6, 0.3}, {0.86, 0.3}});
             i.arrowHead(0.86, 0.3, 0);
             i.arrowHead(0.86, 0.7, 0);
         }},
        {"lines", [](const Icon& i, Pen&) {
             // Three lines of text beside an upright double arrow, whose heads point away from
             // each other.
             for (double y : {0.28, 0.5, 0.72}) i.line({{0.16, y}, {0.6, y}});
             i.line({{0.78, 0.22}, {0.78, 0.78}});
             i.arrowHead(0.78, 0.22, -kPi / 2, 0.12);
             i.arrowHead(0.78, 0.78, kPi / 2, 0.12);
         }},
        {"scale-arrows", [](const Icon& i, Pen& pen) {
             // A double arrow: "/" by default, "back" for "\\", "h" across, "v" up and down.
             const std::string& a = pen.row.argument;
             // Any other argument, not just an empty one, falls through to the "/" diagonal
             // without an error. Each tip gets a head pointing outwards, so the angles of a pair
             // differ by half a turn.
             if (a == "h") {
                 i.line({{0.2, 0.5}, {0.8, 0.5}});
                 i.arrowHead(0.8, 0.5, 0, 0.2);
                 i.arrowHead(0.2, 0.5, kPi, 0.2);
             } else if (a == "v") {
                 i.line({{0.5, 0.2}, {0.5, 0.8}});
                 i.arrowHead(0.5, 0.2, -kPi / 2, 0.2);
                 i.arrowHead(0.5, 0.8, kPi / 2, 0.2);
             } else if (a == "back") {
                 i.line({{0.26, 0.26}, {0.74, 0.74}});
                 i.arrowHead(0.74, 0.74, kPi / 4, 0.2);
                 i.arrowHead(0.26, 0.26, -3 * kPi / 4, 0.2);
             } else {
                 i.line({{0.26, 0.74}, {0.74, 0.26}});
                 i.arrowHead(0.74, 0.26, -kPi / 4, 0.2);
                 i.arrowHead(0.26, 0.74, 3 * kPi / 4, 0.2);
             }
         }},
        {"grid", [](const Icon& i, Pen&) {
             i.frame(0.14, 0.14, 0.72, 0.72);
             // 0.38 and 0.62 are the thirds of the frame: 0.14 + 0.24 and 0.14 + 0.48.
             for (double t : {0.38, 0.62}) {
                 i.line({{t, 0.14}, {t, 0.86}});
                 i.line({{0.14, t}, {0.86, t}});
             }
         }},
        // A pattern's sign: a frame of three by three cells, every other cell filled (a shape the
        // skin can tint, unlike the opaque transparency checker).
        {"checks", [](const Icon& i, Pen&) {
             i.frame(0.14, 0.14, 0.72, 0.72);
             // Odd rows start one cell in, so the filled cells are the four corners and the
             // middle, five of nine. The corner radius is 0, as rounded cells would not meet at
             // their corners.
             for (int row = 0; row < 3; ++row)
                 for (int col = row % 2; col < 3; col += 2) i.block(0.14 + col * 0.24, 0.14 + row * 0.24, 0.24, 0.24, 0);
         }},
        {"ratio", [](const Icon& i, Pen& pen) {
             const std::string& a = pen.row.argument;
             // Each frame is centred on the square with roughly the proportions in its name;
             // "full" and "16x13" add a small mark so they are told apart from the plain ones.
             if (a == "1x1") i.frame(0.2, 0.2, 0.6, 0.6);
             else if (a == "3x4") i.frame(0.25, 0.16, 0.5, 0.68);
             else if (a == "4x3") i.frame(0.16, 0.25, 0.68, 0.5);
             else if (a == "full") { i.frame(0.3, 0.08, 0.4, 0.84); i.line({{0.42, 0.2}, {0.58, 0.2}}); }
             else if (a == "16x13") { i.frame(0.14, 0.22, 0.72, 0.58); i.dot(0.32, 0.4, 0.06); }
             else if (a == "free") {
                 const double dashes[] = {0.07, 0.05};
                 cairo_set_dash(i.cr, dashes, 2, 0);
                 i.frame(0.16, 0.2, 0.68, 0.6);
                 cairo_set_dash(i.cr, nullptr, 0, 0);
             }
             else pen.error = "ratio needs 1x1, 3x4, 4x3, 16x13, full or free";
         }},
        {"insection", [](const Icon& i, Pen& pen) {
             // A split-shoot layout picture: the picture ratio's frame divided into the layout's
             // sections, read from the camera's own layout table. Argument: "<11|34|full>/<layout>".
             const std::string& a = pen.row.argument;
             // "34/7" gives ratio "34" and layout 7. Without a slash the layout is -1, which the
             // range check below refuses.
             const auto slash = a.find('/');
             const std::string ratio = a.substr(0, slash);
             const int layout = slash == std::string::npos ? -1 : std::atoi(a.c_str() + slash + 1);
             double x, y, w, h;
             // The three frames are those of the "ratio" icon for 1x1, 3x4 and full, so the two
             // sets of icons agree.
             if (ratio == "11") { x = 0.2; y = 0.2; w = 0.6; h = 0.6; }
             else if (ratio == "34") { x = 0.25; y = 0.16; w = 0.5; h = 0.68; }
             else if (ratio == "full") { x = 0.3; y = 0.08; w = 0.4; h = 0.84; }
             else { pen.error = "insection needs 11, 34 or full"; return; }
             // Keeps the index inside the table before it is used.
             if (layout < 0 || layout >= 13) { pen.error = "insection needs a layout 0-12"; return; }
             const auto& row = kSPXSplitShootLayouts[layout];
             for (int k = 0; k < row.count; ++k) {
                 // A section is left, top, right and bottom as fractions of the picture, so width
                 // and height are differences. In the "34" frame, {0, 0, 0.5, 1} becomes a box at
                 // 0.25, 0.16 that is 0.25 wide and 0.68 high.
                 const double* r = row.sections[k];
                 i.frame(x + r[0] * w, y + r[1] * h, (r[2] - r[0]) * w, (r[3] - r[1]) * h, 0.01);
             }
         }},
        {"bolt", [](const Icon& i, Pen& pen) {
             const std::string& a = pen.row.argument;
             // No argument means the same as "on". "off" draws the same bolt with the slash over
             // it, and the slash clears its own gap, so it has to come second.
             if (a == "on" || a.empty()) i.bolt();
             else if (a == "off") { i.bolt(); i.slash(); }
             else if (a == "auto") { i.bolt(-0.1); i.text("A", 0.8, 0.76, 0.34); }
             else if (a == "torch") {
                 i.polygon({{0.26, 0.14}, {0.74, 0.14}, {0.64, 0.42}, {0.36, 0.42}});
                 i.block(0.38, 0.46, 0.24, 0.44, 0.04);
                 // The torch's switch is a hole in the handle, which leaves the icon in a single
                 // colour.
                 i.erase([&] { i.dot(0.5, 0.6, 0.05); });
             } else pen.error = "bolt needs on, off, auto or torch";
         }},
        {"clock", [](const Icon& i, Pen& pen) {
             const std::string& a = pen.row.argument;
             i.ring(0.5, 0.54, 0.36);
             i.line({{0.42, 0.08}, {0.58, 0.08}});
             // "off" and an empty argument show hands; any other text is written on the face as it
             // stands, smaller when it is longer than one character so that it stays inside the
             // ring.
             if (a == "off" || a.empty()) {
                 i.line({{0.5, 0.54}, {0.5, 0.34}});
                 i.line({{0.5, 0.54}, {0.64, 0.54}});
                 if (a == "off") i.slash();
             } else {
                 i.text(a, 0.5, 0.55, a.size() > 1 ? 0.3 : 0.38);
             }
         }},
        {"mute", [](const Icon& i, Pen& pen) {
             i.polygon({{0.12, 0.38}, {0.28, 0.38}, {0.5, 0.18}, {0.5, 0.82}, {0.28, 0.62}, {0.12, 0.62}});
             // The argument reverses the name: "off" means that muting is off, so the speaker
             // sounds. Anything else gives the crossed-out speaker.
             if (pen.row.argument == "off") {  // the speaker sounding: two waves
                 i.line({{0.64, 0.4}, {0.7, 0.5}, {0.64, 0.6}});
                 i.line({{0.76, 0.3}, {0.86, 0.5}, {0.76, 0.7}});
                 return;
             }
             i.line({{0.62, 0.38}, {0.86, 0.62}});
             i.line({{0.86, 0.38}, {0.62, 0.62}});
         }},
        {"blur", [](const Icon& i, Pen& pen) {
             const std::string& a = pen.row.argument;
             const double dashes[] = {0.07, 0.06};
             // "off" is the circle variant with a slash over it. The dashes are cleared before the
             // slash, which would otherwise be broken up as well.
             if (a == "circle" || a == "off") {
                 cairo_set_dash(i.cr, dashes, 2, 0);
                 i.ring(0.5, 0.5, 0.38);
                 cairo_set_dash(i.cr, nullptr, 0, 0);
                 i.dot(0.5, 0.5, 0.16);
                 if (a == "off") i.slash();
             } else if (a == "horizon") {
                 i.block(0.1, 0.4, 0.8, 0.2, 0.03);
                 cairo_set_dash(i.cr, dashes, 2, 0);
                 i.line({{0.1, 0.24}, {0.9, 0.24}});
                 i.line({{0.1, 0.76}, {0.9, 0.76}});
                 cairo_set_dash(i.cr, nullptr, 0, 0);
             } else if (a == "selfie") {
                 i.dot(0.5, 0.38, 0.14);
                 // The shoulders: the upper half of a circle, closed along its flat side and
                 // filled.
                 cairo_arc(i.cr, 0.5, 0.86, 0.26, kPi, 2 * kPi);
                 cairo_close_path(i.cr);
                 cairo_fill(i.cr);
                 cairo_set_dash(i.cr, dashes, 2, 0);
                 i.ring(0.5, 0.5, 0.44, 0.7);
                 cairo_set_dash(i.cr, nullptr, 0, 0);
             } else pen.error = "blur needs circle, horizon, selfie or off";
         }},
        {"vignette", [](const Icon& i, Pen&) {
             i.block(0.1, 0.2, 0.8, 0.6, 0.06);
             i.erase([&] {
                 // A circle drawn under an uneven scale is an ellipse, 0.3 wide and about 0.2 high
                 // from its centre. The inner save and restore keep that scale from the rest of
                 // the icon.
                 cairo_save(i.cr);
                 cairo_translate(i.cr, 0.5, 0.5);
                 cairo_scale(i.cr, 1.0, 0.66);
                 circle(i.cr, 0, 0, 0.3);
                 cairo_fill(i.cr);
                 cairo_restore(i.cr);
             });
         }},
        {"frame-remove", [](const Icon& i, Pen&) {
             i.frame(0.1, 0.1, 0.64, 0.64, 0.04, 1.4);
             // The cleared disc is 0.06 larger than the one drawn into it, which leaves a gap
             // around the badge. The minus sign is then cut out of the badge, so the icon works in
             // one tint.
             i.erase([&] { i.dot(0.74, 0.74, 0.24); });
             i.dot(0.74, 0.74, 0.18);
             i.erase([&] { i.line({{0.64, 0.74}, {0.84, 0.74}}); });
         }},
        {"text-effect", [](const Icon& i, Pen& pen) {
             // The fill-colour toggle: a letter on a rounded tile, in four states.
             const std::string& a = pen.row.argument;
             const bool stroked = pen.row.hasOption("stroked");
             if (a == "normal") {
                 i.frame(0.1, 0.1, 0.8, 0.8, 0.16);
                 i.letterA(0.5, 0.52, 0.52, stroked);
             } else if (a == "pressed" || a == "selected") {
                 // The selected tile is smaller, inset 0.18 instead of 0.06, to make room for the
                 // frame drawn around it.
                 const double inset = a == "selected" ? 0.18 : 0.06;
                 i.block(inset, inset, 1 - 2 * inset, 1 - 2 * inset, 0.14);
                 // The letter is cut out of the filled tile, where "normal" paints it on an empty
                 // one. Option "stroked" cuts only its outline.
                 i.erase([&] { i.letterA(0.5, 0.52, a == "selected" ? 0.4 : 0.52, stroked); });
                 if (a == "selected") i.frame(0.06, 0.06, 0.88, 0.88, 0.18, 0.8);
             } else if (a == "outline") {
                 i.frame(0.06, 0.06, 0.88, 0.88, 0.18, 0.6);
             } else pen.error = "text-effect needs normal, pressed, selected or outline";
         }},
        {"dot", [](const Icon& i, Pen&) { i.dot(0.5, 0.5, 0.5); }},
        // The photo editor's menus: crop, turn, reset, fit, fill, beauty, stamp, text, zoom.
        {"crop", [](const Icon& i, Pen&) {
             i.line({{0.3, 0.1}, {0.3, 0.7}, {0.9, 0.7}});
             i.line({{0.1, 0.3}, {0.7, 0.3}, {0.7, 0.9}});
         }},
        {"rotate", [](const Icon& i, Pen&) {
             // The arc runs from -162 to 108 degrees, over the top and down the right side. The
             // head sits near its start and points up.
             cairo_arc(i.cr, 0.5, 0.54, 0.3, -kPi * 0.9, kPi * 0.6);
             i.stroke();
             i.arrowHead(0.23, 0.42, -kPi / 2, 0.14);
             i.frame(0.38, 0.44, 0.24, 0.2, 0.03, 0.7);
         }},
        {"reset", [](const Icon& i, Pen&) {
             // Like rotate, but from -63 to 243 degrees, so the opening is at the top and the head
             // sits at the right end of the gap.
             cairo_arc(i.cr, 0.5, 0.5, 0.3, -kPi * 0.35, kPi * 1.35);
             i.stroke();
             i.arrowHead(0.66, 0.24, -kPi / 4, 0.14);
         }},
        {"fit", [](const Icon& i, Pen&) { i.frame(0.12, 0.12, 0.76, 0.76); i.block(0.3, 0.3, 0.4, 0.4); }},
        {"fill", [](const Icon& i, Pen&) {
             i.frame(0.24, 0.24, 0.52, 0.52);
             // Each tuple is a position and a direction: four heads near the corners pointing away
             // from the frame.
             for (auto [x, y, a] : {std::tuple{0.12, 0.12, -3 * kPi / 4}, std::tuple{0.88, 0.12, -kPi / 4},
                                    std::tuple{0.88, 0.88, kPi / 4}, std::tuple{0.12, 0.88, 3 * kPi / 4}})
                 i.arrowHead(x, y, a, 0.12);
         }},
        {"sparkle", [](const Icon& i, Pen&) {
             i.polygon({{0.42, 0.1}, {0.5, 0.4}, {0.8, 0.48}, {0.5, 0.56}, {0.42, 0.86}, {0.34, 0.56}, {0.04, 0.48},
                        {0.34, 0.4}});
             i.dot(0.78, 0.2, 0.07);
         }},
        {"crop-shape", [](const Icon& i, Pen& pen) {
             // Inset a little so the outline's antialiased edge stays inside the image.
             cairo_save(i.cr);
             // Maps 0..1 to 0.04..0.96, the same margin on each side.
             cairo_translate(i.cr, 0.04, 0.04);
             cairo_scale(i.cr, 0.92, 0.92);
             const bool found = traceCropShape(i.cr, std::atoi(pen.row.argument.c_str()));
             // The points were transformed as they were added, so the path keeps its place when
             // the scale is undone, and the fill comes out inset.
             cairo_restore(i.cr);
             if (!found) pen.error = "crop-shape: no such shape in the shapes file";
             else cairo_fill(i.cr);
         }},
        {"heart", [](const Icon& i, Pen&) {
             // Two curves from the bottom tip to the notch and back, mirrored about 0.5.
             cairo_move_to(i.cr, 0.5, 0.86);
             cairo_curve_to(i.cr, 0.05, 0.55, 0.12, 0.12, 0.5, 0.32);
             cairo_curve_to(i.cr, 0.88, 0.12, 0.95, 0.55, 0.5, 0.86);
             cairo_close_path(i.cr);
             cairo_fill(i.cr);
         }},
        {"letter-t", [](const Icon& i, Pen&) { i.line({{0.2, 0.2}, {0.8, 0.2}}); i.line({{0.5, 0.2}, {0.5, 0.84}}); }},
        {"zoom", [](const Icon& i, Pen& pen) {
             i.ring(0.44, 0.44, 0.28);
             i.line({{0.64, 0.64}, {0.86, 0.86}});
             i.line({{0.32, 0.44}, {0.56, 0.44}});
             // The minus is part of the icon; "in" adds the upright stroke that makes it a plus,
             // and other arguments leave the minus.
             if (pen.row.argument == "in") i.line({{0.44, 0.32}, {0.44, 0.56}});
         }},
    };
    return table;
}

// Swatches of the colour histories fill their whole (wide) canvas.
bool drawSwatch(Pen& pen, Box b) {
    cairo_t* cr = pen.cr;
    const std::string& a = pen.row.argument;
    const double lw = 1.5;
    setColour(cr, pen.ink);
    // inset is where the line's outer edge lies: adding half the width puts the path in the middle
    // of the line. tile(1, 1.5) strokes along 1.75 and covers 1 to 2.5 points from the edge.
    auto tile = [&](double inset, double width) {
        roundedRect(cr, b.inset(inset + width / 2), 3);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    const bool twoLines = pen.row.hasOption("stroked");
    if (a == "normal") tile(1, lw);
    else if (a == "pressed") tile(0.5, 3);
    else if (a == "selected") { tile(0, 2.5); tile(4, 1); }
    else if (a == "outline") tile(1, 1);
    else if (a == "none") {
        tile(1, lw);
        // The diagonal of the empty swatch, from bottom left to top right, ending short of the
        // border.
        cairo_move_to(cr, b.x + 6, b.y + b.h - 5);
        cairo_line_to(cr, b.x + b.w - 6, b.y + 5);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
    } else {
        pen.error = "swatch needs normal, pressed, selected, outline or none";
        return false;
    }
    // The second line covers 5.5 to 6.5 points, just inside the inner line of "selected". "none"
    // goes without it, since the diagonal crosses that area.
    if (twoLines && a != "none") tile(5.5, 1);
    return true;
}

// ---- Untinted drawings --------------------------------------------------------------------

void checker(cairo_t* cr, Box b, double cell) {
    // White goes down first and the grey cells are added in a single fill. Odd rows start one
    // column in; cells at the right and bottom may run past the box, so the caller clips.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    for (int row = 0; row * cell < b.h; ++row) {
        for (int col = row % 2; col * cell < b.w; col += 2) cairo_rectangle(cr, b.x + col * cell, b.y + row * cell, cell, cell);
    }
    cairo_fill(cr);
}

// The hue and saturation wheel: hue 0 at the right, growing counter-clockwise on screen,
// saturation the distance from the centre, brightness 1.
void hueWheel(cairo_surface_t* surface) {
    // The pixels are written directly, so drawing that Cairo still holds back has to be finished
    // first, and Cairo is told at the end that the memory has changed. The context's scale has no
    // effect here: sizes are in pixels.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The stride is in bytes and can be larger than four times the width, so rows are found
    // through it and not by multiplying the width.
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const double cx = width / 2.0, cy = height / 2.0, radius = std::min(width, height) / 2.0;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // Measured from the pixel's centre, which makes the wheel symmetrical for even and odd
            // sizes.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // A soft edge one pixel wide: with radius 100, a pixel at 99.5 is full, one at 100
            // half covered and one at 100.5 empty.
            const double coverage = std::clamp(radius - distance + 0.5, 0.0, 1.0);
            if (coverage <= 0) {
                row[x] = 0;
                continue;
            }
            // With y pointing down, atan2 grows clockwise, so the turn is reversed to make hue
            // grow the other way. Straight up gives -0.25, then 0.75, then a hue of 0.25 of a
            // turn, which is 1.5 sixths.
            double turn = std::atan2(dy, dx) / (2 * kPi);
            if (turn < 0) turn += 1;
            // fmod brings the hue at the right edge, where 1 - turn is 1, back to 0.
            const double hue = std::fmod(1 - turn, 1.0) * 6;
            const double saturation = std::min(distance / radius, 1.0);
            // f is the position within the sixth of the circle. With brightness 1, p is the lowest
            // channel, q one that falls across the sixth and t one that rises.
            const double f = hue - std::floor(hue);
            const double p = 1 - saturation, q = 1 - saturation * f, t = 1 - saturation * (1 - f);
            double r = 1, g = 1, b = 1;
            switch (static_cast<int>(hue) % 6) {
                case 0: r = 1; g = t; b = p; break;
                case 1: r = q; g = 1; b = p; break;
                case 2: r = p; g = 1; b = t; break;
                case 3: r = p; g = q; b = 1; break;
                case 4: r = t; g = p; b = 1; break;
                default: r = 1; g = p; b = q; break;
            }
            // Cairo's ARGB32 holds colours already multiplied by alpha, so each channel is scaled
            // by the coverage. Leaving that out would give a bright fringe along the edge.
            auto channel = [&](double v) { return static_cast<uint32_t>(std::lround(v * coverage * 255)); };
            row[x] = (channel(1) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void drawBoardMotif(cairo_t* cr, const Box& b, const Rgba& ink, int index);

// The drawing boards: kind "auto" (a picture for 22, 23, 48 and 49, else a pattern), "pattern" (a tile that repeats seamlessly), "picture" (a small
// landscape) or "thumb" (the strip's thumbnail of board `index`: plain white, black or grey for
// 1, 2 and 21, a picture for 22, 23, 48 and 49, else the pattern). Colours follow the index.
bool drawBoard(cairo_t* cr, const Box& b, const std::string& kind, int index) {
    // Steps the hue by the golden ratio, which sets neighbouring numbers far apart: 1, 2 and 3
    // give about 0.62, 0.24 and 0.85.
    const double hue = std::fmod(index * 0.61803398875, 1.0);
    // Hue, saturation and value from 0 to 1. The remainder by 6 takes a hue of exactly 1 back to
    // the first sixth.
    auto hsv = [](double h, double s, double v) {
        const double i = std::floor(h * 6), f = h * 6 - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        switch (static_cast<int>(i) % 6) {
            case 0: return Rgba{v, t, p, 1};
            case 1: return Rgba{q, v, p, 1};
            case 2: return Rgba{p, v, t, 1};
            case 3: return Rgba{p, q, v, 1};
            case 4: return Rgba{t, p, v, 1};
            default: return Rgba{v, p, q, 1};
        }
    };
    std::string what = kind;
    const bool isPicture = index == 22 || index == 23 || index == 48 || index == 49;
    if (kind == "auto") what = isPicture ? "picture" : "pattern";
    if (kind == "thumb") {
        // These boards are flat colours, so the thumbnail is the colour itself: 1.0, 0.0 or 203 /
        // 255, about 0.8.
        if (index == 1 || index == 2 || index == 21) {
            const double grey = index == 1 ? 1.0 : (index == 2 ? 0.0 : 0xCB / 255.0);
            cairo_set_source_rgb(cr, grey, grey, grey);
            cairo_paint(cr);
            return true;
        }
        what = isPicture ? "picture" : "pattern";
    }
    if (what == "picture") {
        // The sky runs from a tint of the board's hue at the top to a warm pale tone at the
        // bottom. The context keeps its own reference to the pattern, so it can be destroyed once
        // it has been painted.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
        const Rgba top = hsv(std::fmod(hue + 0.55, 1.0), 0.5, 0.95);
        cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(sky, 1, 1, 0.95, 0.85);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
        cairo_set_source_rgb(cr, 1, 0.85, 0.3);
        cairo_arc(cr, b.x + b.w * 0.72, b.y + b.h * 0.3, b.shorter() * 0.12, 0, 2 * kPi);
        cairo_fill(cr);
        // The second row of hills is lower and darker and is drawn over the first, which makes it
        // look nearer. The ridges lie around 62 % and 76 % of the height.
        for (int layer = 0; layer < 2; ++layer) {
            const Rgba hill = hsv(std::fmod(hue + 0.25 + layer * 0.05, 1.0), 0.55, 0.7 - layer * 0.2);
            setColour(cr, hill);
            cairo_move_to(cr, b.x, b.y + b.h);
            // Seventeen points trace the ridge as a sine with a swing of 6 % of the height. The
            // index shifts the wave, so boards differ in outline as well as in colour.
            for (int step = 0; step <= 16; ++step) {
                const double x = b.x + b.w * step / 16.0;
                cairo_line_to(cr, x, b.y + b.h * (0.62 + layer * 0.14 + 0.06 * std::sin(step * (0.9 + layer) + index)));
            }
            cairo_line_to(cr, b.x + b.w, b.y + b.h);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        return true;
    }
    // Any other kind, an empty one included, is refused before anything is painted.
    if (what != "pattern") return false;
    setColour(cr, hsv(hue, 0.22, 0.97));
    cairo_paint(cr);
    // The motif repeats about every 40 points inside the image, so the image itself tiles.
    const int cells = std::max(1, static_cast<int>(std::lround(b.shorter() / 40)));
    // A whole number of cells fills the box, each stretched to fit: 120 points give 3 x 3 cells,
    // 50 points one. At least one cell is drawn even when the image is much smaller than 40
    // points.
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
            drawBoardMotif(cr, Box{b.x + b.w * column / cells, b.y + b.h * row / cells, b.w / cells, b.h / cells},
                           hsv(hue, 0.6, 0.8), index);
    return true;
}

// The image brushes' tiles (40 points, repeating seamlessly), one motif per brush so no two
// brushes paint alike: "A" diagonal stripes, "B" pin dots, "C" polka dots, "D" glitter, "E"
// leopard rosettes, "F" giraffe patches, "G" zebra stripes. The colourway follows the index.
bool drawBrushTile(cairo_t* cr, const Box& b, const std::string& kind, int index) {
    auto hsv = [](double h, double s, double v) {
        const double i = std::floor(h * 6), f = h * 6 - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        switch (static_cast<int>(i) % 6) {
            case 0: return Rgba{v, t, p, 1};
            case 1: return Rgba{q, v, p, 1};
            case 2: return Rgba{p, v, t, 1};
            case 3: return Rgba{p, q, v, 1};
            case 4: return Rgba{t, p, v, 1};
            default: return Rgba{v, p, q, 1};
        }
    };
    // Checked before the canvas is touched; the switch below can therefore treat its default case
    // as "G".
    if (kind.size() != 1 || kind[0] < 'A' || kind[0] > 'G') return false;
    const double hue = std::fmod(index * 0.61803398875, 1.0);
    // Three tones of one hue: a pale ground, a middle tone and a dark one.
    const Rgba paper = hsv(hue, 0.22, 0.97), ink = hsv(hue, 0.65, 0.75), deep = hsv(hue, 0.8, 0.35);
    const double u = b.shorter();
    // Takes fractions of the tile, so the motifs fit whatever size the row gives.
    auto at = [&](double fx, double fy) { return std::pair{b.x + b.w * fx, b.y + b.h * fy}; };
    // Adds a circle to the path without painting it, so many discs can share one fill. The radius
    // is a fraction of the shorter side.
    auto disc = [&](double fx, double fy, double r) {
        const auto [x, y] = at(fx, fy);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, u * r, 0, 2 * kPi);
    };
    // cairo_paint and strokes that run over are held to the tile; the restore at the end lifts the
    // clip.
    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
    switch (kind[0]) {
        case 'A':  // diagonal stripes, three per tile
            setColour(cr, paper);
            cairo_paint(cr);
            setColour(cr, ink);
            cairo_set_line_width(cr, u * 0.12);
            // Each line climbs the full height while it crosses the full width. As the lines are a
            // third of a tile apart, they meet the left and right edges at the same heights, so
            // the stripes go on in the next tile.
            for (double t = -1; t <= 2; t += 1.0 / 3) {
                cairo_move_to(cr, b.x + b.w * (t - 1), b.y + b.h);
                cairo_line_to(cr, b.x + b.w * t, b.y);
            }
            cairo_stroke(cr);
            break;
        case 'B':  // pin dots on a 5 x 5 grid
            setColour(cr, paper);
            cairo_paint(cr);
            setColour(cr, deep);
            // The centres lie at 0.1, 0.3 and so on to 0.9. The outer margin is half the spacing,
            // so the grid stays even across the seam.
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 5; ++column) disc((column + 0.5) / 5, (row + 0.5) / 5, 0.03);
            cairo_fill(cr);
            break;
        case 'C':  // polka dots, half a tile apart
            setColour(cr, ink);
            cairo_paint(cr);
            setColour(cr, Rgba{1, 1, 1, 1});
            // The second disc is half a tile away both ways, which repeats as evenly staggered
            // rows.
            disc(0.25, 0.25, 0.15);
            disc(0.75, 0.75, 0.15);
            cairo_fill(cr);
            break;
        case 'D': {  // glitter: sparkles of light and colour on a dark ground
            setColour(cr, deep);
            cairo_paint(cr);
            // Centre and size of each sparkle. They all lie clear of the tile's edge, so none is
            // cut at the seam.
            const double spots[][3] = {{0.15, 0.2, 0.09}, {0.55, 0.12, 0.06}, {0.82, 0.4, 0.1}, {0.35, 0.55, 0.07},
                                       {0.65, 0.78, 0.09}, {0.12, 0.82, 0.05}, {0.9, 0.9, 0.05}, {0.45, 0.9, 0.04}};
            int n = 0;
            for (const auto& spot : spots) {
                const auto [x, y] = at(spot[0], spot[1]);
                const double r = u * spot[2];
                // Sparkles take turns, a light tint of the hue first and white next.
                setColour(cr, n++ % 2 ? Rgba{1, 1, 1, 1} : hsv(hue, 0.35, 1.0));
                // A four-pointed star: the tips lie at r, and the points between them are drawn in
                // to a quarter of that.
                cairo_move_to(cr, x, y - r);
                cairo_line_to(cr, x + r * 0.25, y - r * 0.25);
                cairo_line_to(cr, x + r, y);
                cairo_line_to(cr, x + r * 0.25, y + r * 0.25);
                cairo_line_to(cr, x, y + r);
                cairo_line_to(cr, x - r * 0.25, y + r * 0.25);
                cairo_line_to(cr, x - r, y);
                cairo_line_to(cr, x - r * 0.25, y - r * 0.25);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            break;
        }
        case 'E': {  // leopard: broken dark rings around a darker centre on a warm ground
            setColour(cr, paper);
            cairo_paint(cr);
            const double rosettes[][2] = {{0.25, 0.28}, {0.75, 0.72}, {0.78, 0.2}, {0.22, 0.78}};
            for (const auto& rosette : rosettes) {
                const auto [x, y] = at(rosette[0], rosette[1]);
                setColour(cr, ink);
                cairo_new_sub_path(cr);
                cairo_arc(cr, x, y, u * 0.09, 0, 2 * kPi);
                cairo_fill(cr);
                setColour(cr, deep);
                cairo_set_line_width(cr, u * 0.045);
                // Three arcs of 1.5 radians start a third of a turn apart, about 86 of each 120
                // degrees, which leaves the breaks in the ring. The start depends on the rosette's
                // position, so they are not all turned alike.
                for (int arc = 0; arc < 3; ++arc) {
                    const double from = arc * 2 * kPi / 3 + rosette[0] * 4;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x, y, u * 0.14, from, from + 1.5);
                    cairo_stroke(cr);
                }
            }
            break;
        }
        case 'F': {  // giraffe: large patches parted by pale lines
            setColour(cr, Rgba{1, 0.97, 0.9, 1});
            cairo_paint(cr);
            setColour(cr, ink);
            // Left, top, width and height as fractions. The patches stop short of the tile's
            // edges, so the pale lines go on around them when tiles are laid side by side.
            const double cells[][4] = {{0.04, 0.04, 0.44, 0.40}, {0.54, 0.03, 0.42, 0.50},
                                       {0.03, 0.50, 0.47, 0.46}, {0.56, 0.60, 0.40, 0.37}};
            for (const auto& cell : cells) roundedRect(cr, Box{b.x + b.w * cell[0], b.y + b.h * cell[1], b.w * cell[2], b.h * cell[3]}, u * 0.07);
            cairo_fill(cr);
            break;
        }
        default: {  // zebra: two wavy dark stripes across a pale ground, one wave per tile
            setColour(cr, Rgba{0.98, 0.98, 0.98, 1});
            cairo_paint(cr);
            setColour(cr, deep);
            cairo_set_line_width(cr, u * 0.16);
            // The sine makes one full turn down the tile, so a stripe leaves the bottom at the x
            // where it enters the top. It swings 0.1 around 0.25 or 0.75 and keeps clear of the
            // sides.
            for (double offset : {0.25, 0.75}) {
                for (int step = 0; step <= 20; ++step) {
                    const double fy = step / 20.0;
                    const double fx = offset + 0.1 * std::sin(fy * 2 * kPi);
                    const auto [x, y] = at(fx, fy);
                    step == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
                }
                cairo_stroke(cr);
            }
            break;
        }
    }
    cairo_restore(cr);
    return true;
}

void drawBoardMotif(cairo_t* cr, const Box& b, const Rgba& ink, int index) {
    // The clip cuts the motif at the cell's edges, since drawBoard lays these cells side by side.
    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
    setColour(cr, ink);
    const double u = b.shorter();
    // The remainder picks the motif, so boards four apart share it and differ in hue.
    switch (index % 4) {
        case 0:  // dots, half a tile apart so the tile repeats seamlessly
            for (auto [x, y] : {std::pair{0.25, 0.25}, std::pair{0.75, 0.75}}) {
                cairo_arc(cr, b.x + b.w * x, b.y + b.h * y, u * 0.12, 0, 2 * kPi);
                cairo_fill(cr);
            }
            break;
        case 1:  // diagonal stripes
            cairo_set_line_width(cr, u * 0.18);
            // Each line runs past the cell, so the clip (not the line's end) cuts it.
            for (double t = -1; t <= 1; t += 0.5) {
                cairo_move_to(cr, b.x + b.w * (t - 0.5), b.y + b.h * 1.5);
                cairo_line_to(cr, b.x + b.w * (t + 1.5), b.y - b.h * 0.5);
            }
            cairo_stroke(cr);
            break;
        case 2:  // checks
            // Two opposite quarters of the cell; the other two show the ground.
            cairo_rectangle(cr, b.x, b.y, b.w / 2, b.h / 2);
            cairo_rectangle(cr, b.x + b.w / 2, b.y + b.h / 2, b.w / 2, b.h / 2);
            cairo_fill(cr);
            break;
        default:  // rings
            cairo_set_line_width(cr, u * 0.08);
            cairo_arc(cr, b.x + b.w / 2, b.y + b.h / 2, u * 0.3, 0, 2 * kPi);
            cairo_stroke(cr);
            break;
    }
    cairo_restore(cr);
}

// Draws the pictures that classic rows alone can use. It answers false for a glyph it does not
// know, leaving pen.error empty so that drawOutput goes on to shapes and icons, and false with
// pen.error set for a known glyph with a wrong argument, which ends the search.
bool drawClassic(Pen& pen, Box b, cairo_surface_t* surface) {
    cairo_t* cr = pen.cr;
    const std::string& glyph = pen.row.glyph;
    const Box sq = b.square();
    auto unit = [&](const Box& box, const std::function<void(const Icon&)>& draw, double weight = 0.08) {
        cairo_save(cr);
        cairo_translate(cr, box.x, box.y);
        cairo_scale(cr, box.w, box.h);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        draw(Icon{cr, weight});
        cairo_restore(cr);
    };
    const Rgba grey{0.72, 0.72, 0.74, 1};
    if (glyph == "success" || glyph == "error") {
        const Rgba disc = glyph == "success" ? Rgba{0.2, 0.74, 0.38, 1} : Rgba{0.9, 0.26, 0.22, 1};
        unit(sq, [&](const Icon& i) {
            // The radius of 0.48 leaves a narrow margin, which keeps the disc's soft edge inside
            // the image. The sign is then drawn in white on top.
            setColour(cr, disc);
            i.dot(0.5, 0.5, 0.48);
            cairo_set_source_rgb(cr, 1, 1, 1);
            if (glyph == "success") i.line({{0.28, 0.52}, {0.44, 0.68}, {0.74, 0.36}});
            else { i.line({{0.5, 0.24}, {0.5, 0.58}}); i.dot(0.5, 0.74, 0.055); }
        }, 0.09);
    } else if (glyph == "random-mark" || glyph == "special-mark") {
        // The filter strip's marks: a blue disc with crossing arrows, or an orange disc with an S.
        const bool random = glyph == "random-mark";
        unit(sq, [&](const Icon& i) {
            setColour(cr, random ? Rgba{0.2, 0.6, 0.95, 1} : Rgba{1.0, 0.58, 0.0, 1});
            i.dot(0.5, 0.5, 0.48);
            cairo_set_source_rgb(cr, 1, 1, 1);
            if (random) {
                i.line({{0.22, 0.36}, {0.4, 0.36}, {0.6, 0.64}, {0.78, 0.64}});
                i.line({{0.22, 0.64}, {0.4, 0.64}, {0.6, 0.36}, {0.78, 0.36}});
            } else {
                i.text("S", 0.5, 0.5, 0.6);
            }
        }, 0.08);
    } else if (glyph == "empty-stamps") {
        unit(sq, [&](const Icon& i) {
            setColour(cr, grey);
            // The dashed pattern is for the frame only and is cleared before the face.
            const double dashes[] = {0.06, 0.04};
            cairo_set_dash(cr, dashes, 2, 0);
            i.frame(0.08, 0.08, 0.84, 0.84, 0.12, 0.5);
            cairo_set_dash(cr, nullptr, 0, 0);
            i.ring(0.5, 0.5, 0.26, 0.6);
            i.dot(0.41, 0.44, 0.035);
            i.dot(0.59, 0.44, 0.035);
            // Angles run clockwise on screen, so 0.2 to 0.8 of kPi is the lower part of a circle,
            // a smile. Arcs from 1.2 to 1.8 kPi, used further down, are the upper part, a mouth
            // turned down.
            cairo_arc(cr, 0.5, 0.52, 0.13, 0.2 * kPi, 0.8 * kPi);
            i.stroke(0.5);
        });
    } else if (glyph == "empty-shop") {
        unit(sq, [&](const Icon& i) {
            setColour(cr, grey);
            i.block(0.18, 0.34, 0.64, 0.54, 0.06);
            // The bag's handle, a half circle standing on the top edge of the bag.
            cairo_arc(cr, 0.5, 0.34, 0.16, kPi, 2 * kPi);
            i.stroke(0.7);
            cairo_set_source_rgb(cr, 1, 1, 1);
            i.dot(0.41, 0.52, 0.035);
            i.dot(0.59, 0.52, 0.035);
            cairo_arc(cr, 0.5, 0.74, 0.1, 1.2 * kPi, 1.8 * kPi);
            i.stroke(0.5);
        });
    } else if (glyph == "hue-wheel") {
        // Goes to the surface and not through the context, so the wheel is computed for the actual
        // number of pixels.
        hueWheel(surface);
    } else if (glyph == "wheel-pointer") {
        unit(sq, [&](const Icon& i) {
            cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.8);
            // The dark ring is twice as wide as the white one drawn over it, so a rim of 0.044
            // shows on either side and the pointer stands out on light and dark colours.
            i.ring(0.5, 0.5, 0.36, 2.2);
            cairo_set_source_rgb(cr, 1, 1, 1);
            i.ring(0.5, 0.5, 0.36, 1.1);
        });
    } else if (glyph == "fail-face") {
        // One frame of the face-not-found animation: a face and a scanning bar moving down.
        const int first = std::max(1, static_cast<int>(number(pen.row, "frames", 8)));
        // These frames count from 1: of 8, frame 1 is phase 0 and frame 3 is 0.25, which puts the
        // bar's top at 0.12 + 0.175 = 0.295. Outside a sequence the bar stays at the top.
        const double phase = pen.frame < 0 ? 0 : static_cast<double>((pen.frame - 1) % first) / first;
        unit(sq, [&](const Icon& i) {
            cairo_set_source_rgb(cr, 0.96, 0.82, 0.7);
            i.dot(0.5, 0.5, 0.36);
            cairo_set_source_rgb(cr, 0.35, 0.25, 0.2);
            i.dot(0.38, 0.44, 0.04);
            i.dot(0.62, 0.44, 0.04);
            cairo_arc(cr, 0.5, 0.74, 0.12, 1.2 * kPi, 1.8 * kPi);
            i.stroke(0.5);
            cairo_set_source_rgba(cr, 0.95, 0.3, 0.45, 0.85);
            i.block(0.08, 0.12 + 0.7 * phase, 0.84, 0.06, 0.03);
        });
    } else if (glyph == "sparkle") {
        // One frame of the home tiles' sparkle: four-pointed stars that grow and fade in turn.
        const int count = std::max(1, static_cast<int>(number(pen.row, "frames", 16)));
        // These frames are not shifted by one: with 16 of them, frame 16 looks like frame 0, so a
        // loop closes without a jump.
        const double phase = pen.frame < 0 ? 0 : static_cast<double>(pen.frame % count) / count;
        unit(sq, [&](const Icon& i) {
            // Position and head start in the cycle. The stars are about a third apart, so while
            // one is at its smallest the others are visible.
            const double stars[][3] = {{0.3, 0.28, 0.0}, {0.72, 0.4, 0.33}, {0.42, 0.72, 0.66}};
            for (const auto& star : stars) {
                const double t = std::fmod(phase + star[2], 1.0);
                // Half a sine over the cycle: the star grows to 0.16 in the middle and shrinks
                // again, and its opacity follows the same curve. Very small stars are left out.
                const double size = 0.16 * std::sin(t * kPi);
                if (size <= 0.005) continue;
                cairo_set_source_rgba(cr, 1, 0.97, 0.75, std::sin(t * kPi));
                i.polygon({{star[0], star[1] - size}, {star[0] + size * 0.25, star[1] - size * 0.25},
                           {star[0] + size, star[1]}, {star[0] + size * 0.25, star[1] + size * 0.25},
                           {star[0], star[1] + size}, {star[0] - size * 0.25, star[1] + size * 0.25},
                           {star[0] - size, star[1]}, {star[0] - size * 0.25, star[1] - size * 0.25}});
            }
        });
    } else if (glyph == "speech-empty") {
        unit(sq, [&](const Icon& i) {
            setColour(cr, grey);
            i.block(0.1, 0.16, 0.8, 0.56, 0.16);
            i.polygon({{0.3, 0.66}, {0.26, 0.86}, {0.48, 0.7}});
            cairo_set_source_rgb(cr, 1, 1, 1);
            for (double x : {0.34, 0.5, 0.66}) i.dot(x, 0.44, 0.05);
        });
    } else if (glyph == "swipe-hint") {
        // A finger's swipe across the preview: a white card with arrows pointing both ways.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        // Drawn in points across the whole canvas, not on a centred square, as this image is wide.
        // Sizes follow the height, the ends of the arrow the width.
        roundedRect(cr, b, b.h * 0.2);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.06, 0.56, 0.88);
        cairo_set_line_width(cr, b.h * 0.08);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const double y = b.cy(), l = b.x + b.w * 0.2, r = b.x + b.w * 0.8, head = b.h * 0.18;
        // The shaft and both heads are separate open lines in one path, so a single stroke paints
        // them and the joints do not show.
        cairo_move_to(cr, l, y);
        cairo_line_to(cr, r, y);
        cairo_move_to(cr, l + head, y - head);
        cairo_line_to(cr, l, y);
        cairo_line_to(cr, l + head, y + head);
        cairo_move_to(cr, r - head, y - head);
        cairo_line_to(cr, r, y);
        cairo_line_to(cr, r - head, y + head);
        cairo_stroke(cr);
    } else if (glyph == "level") {
        // The camera's level: its frame (a circular window with side ticks), its needle (a line
        // across the frame, white or in its colour) and the forward-tilt marker and its back.
        const std::string& a = pen.row.argument;
        // White when the row has no colour; value_or covers an option that is there but empty.
        const Rgba ink = parseColour(pen.row.option("colour", "#FFFFFF")).value_or(Rgba{1, 1, 1, 1});
        cairo_set_source_rgba(cr, ink.r, ink.g, ink.b, ink.a);
        if (a == "frame") {
            cairo_set_line_width(cr, 1.5);
            // These measures are fixed points, not fractions. The ticks run from 4 points inside
            // the edge to 40 from the centre, so the canvas has to be more than 88 points wide for
            // them to point outwards.
            cairo_arc(cr, b.cx(), b.cy(), 30.5, 0, 2 * kPi);
            cairo_stroke(cr);
            cairo_move_to(cr, b.x + 4, b.cy());
            cairo_line_to(cr, b.cx() - 40, b.cy());
            cairo_move_to(cr, b.cx() + 40, b.cy());
            cairo_line_to(cr, b.x + b.w - 4, b.cy());
            cairo_stroke(cr);
        } else if (a == "needle") {
            cairo_set_line_width(cr, 3);
            // The needle stops 20 points from either side, and a dot of radius 6 marks its middle.
            cairo_move_to(cr, b.x + 20, b.cy());
            cairo_line_to(cr, b.x + b.w - 20, b.cy());
            cairo_stroke(cr);
            cairo_arc(cr, b.cx(), b.cy(), 6, 0, 2 * kPi);
            cairo_fill(cr);
        } else if (a == "marker") {
            roundedRect(cr, b, b.shorter() / 2);
            cairo_fill(cr);
        } else {
            pen.error = "level needs frame, needle or marker";
            return false;
        }
    } else if (glyph == "brushtile") {
        // The argument chooses the motif and the sequence number the colourway, so one numbered
        // row can produce a whole series of tiles.
        if (!drawBrushTile(cr, b, pen.row.argument, pen.frame)) {
            pen.error = "brushtile needs a letter from A to G";
            return false;
        }
    } else if (glyph == "board") {
        // Here the sequence number is the board's index, which decides hue, motif and the special
        // cases in drawBoard.
        if (!drawBoard(cr, b, pen.row.argument, pen.frame)) {
            pen.error = "board needs pattern, picture or thumb";
            return false;
        }
    } else if (glyph == "welcome-phone") {
        // The welcome's phone mock-up: body, screen frame, lens and home button; and its logo.
        const std::string& a = pen.row.argument;
        if (a == "body") {
            cairo_set_source_rgba(cr, 0.93, 0.93, 0.95, 1);
            roundedRect(cr, b, number(pen.row, "r", 18));
            cairo_fill(cr);
            // The border is 1 point wide and its path is set in by half a point, so it covers the
            // outermost point of the body and is not cut by the canvas.
            cairo_set_source_rgba(cr, 0.7, 0.7, 0.74, 1);
            cairo_set_line_width(cr, 1);
            roundedRect(cr, {b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1}, number(pen.row, "r", 18));
            cairo_stroke(cr);
        } else if (a == "frame") {
            cairo_set_source_rgba(cr, 0.12, 0.12, 0.14, 1);
            cairo_set_line_width(cr, 2);
            // Set in by half the line width for the same reason.
            cairo_rectangle(cr, b.x + 1, b.y + 1, b.w - 2, b.h - 2);
            cairo_stroke(cr);
        } else if (a == "lens") {
            cairo_set_source_rgba(cr, 0.35, 0.35, 0.4, 1);
            roundedRect(cr, {b.x + b.w * 0.3, b.y + b.h * 0.35, b.w * 0.4, b.h * 0.3}, b.h * 0.15);
            cairo_fill(cr);
        } else if (a == "home") {
            unit(sq, [&](const Icon& i) {
                cairo_set_source_rgba(cr, 0.55, 0.55, 0.6, 1);
                i.ring(0.5, 0.5, 0.4, 0.6);
            });
        } else if (a == "logo") {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            // The size follows the height alone. As in Icon::text, the bearings are taken off to
            // centre the ink and not the text's origin.
            cairo_set_font_size(cr, b.h * 0.8);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, "Snapora", &extents);
            cairo_move_to(cr, b.x + (b.w - extents.width) / 2 - extents.x_bearing,
                          b.y + (b.h - extents.height) / 2 - extents.y_bearing);
            cairo_show_text(cr, "Snapora");
        } else if (a == "tagline") {
            // The line of description under the logo: what the app does, in light capitals, so
            // the page shows the app's name once (on the logo).
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            const char* text = "CAMERA \u00B7 DECO \u00B7 SHARE";
            cairo_set_font_size(cr, b.h * 0.62);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, text, &extents);
            // Width grows in step with the font size, so multiplying by the ratio makes the line
            // fit: in a 200-point box 192 are allowed, and a text of 240 is set at 0.8 of its
            // size. It is measured again because the centring needs the new extents.
            if (extents.width > b.w * 0.96) {
                cairo_set_font_size(cr, b.h * 0.62 * b.w * 0.96 / extents.width);
                cairo_text_extents(cr, text, &extents);
            }
            cairo_move_to(cr, b.x + (b.w - extents.width) / 2 - extents.x_bearing,
                          b.y + (b.h - extents.height) / 2 - extents.y_bearing);
            cairo_show_text(cr, text);
        } else {
            pen.error = "welcome-phone needs body, frame, lens, home, logo or tagline";
            return false;
        }
    } else if (glyph == "home-pattern") {
        // Home backgrounds and their thumbnails: plain (a colour), tile (a motif in colour and
        // colour1, motif=0..3: dots, stripes, checks, waves), cut (a soft landscape in colour
        // and colour1), simple (a light vertical gradient), and the panel's cells: gallery
        // (album mark), cover (a faint inner frame), pressed (the selection frame), more (dots).
        const std::string& a = pen.row.argument;
        // The colour options have defaults, so a row can leave them out; value_or repeats the
        // defaults for a value that does not parse.
        const Rgba first = parseColour(pen.row.option("colour", "#d8dce4")).value_or(Rgba{0.85, 0.86, 0.89, 1});
        const Rgba second = parseColour(pen.row.option("colour1", "#ffffff")).value_or(Rgba{1, 1, 1, 1});
        // Paints the whole canvas, so it has to come before the motif.
        auto fill = [&](const Rgba& c) {
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_paint(cr);
        };
        if (a == "plain") {
            fill(first);
        } else if (a == "tile") {
            fill(second);
            cairo_set_source_rgba(cr, first.r, first.g, first.b, first.a);
            const double cell = number(pen.row, "cell", 8);
            const int motif = static_cast<int>(number(pen.row, "motif", 0)) % 4;
            // The cells start at the top left and may run past the right and bottom edges, where
            // the surface cuts them off.
            for (double y = b.y; y < b.y + b.h; y += cell)
                for (double x = b.x; x < b.x + b.w; x += cell) {
                    // The cell's column and line, recovered from its position; the checks use
                    // their sum to fill every other cell.
                    const int col = static_cast<int>((x - b.x) / cell), line = static_cast<int>((y - b.y) / cell);
                    if (motif == 0) {
                        circle(cr, x + cell / 2, y + cell / 2, cell * 0.22);
                        cairo_fill(cr);
                    } else if (motif == 1) {
                        cairo_set_line_width(cr, cell * 0.25);
                        cairo_move_to(cr, x, y + cell);
                        cairo_line_to(cr, x + cell, y);
                        cairo_stroke(cr);
                    } else if (motif == 2) {
                        if ((col + line) % 2 == 0) {
                            cairo_rectangle(cr, x, y, cell, cell);
                            cairo_fill(cr);
                        }
                    } else {
                        cairo_set_line_width(cr, cell * 0.15);
                        cairo_move_to(cr, x, y + cell / 2);
                        // The wave enters and leaves the cell halfway up, so neighbouring cells
                        // join into one line.
                        cairo_curve_to(cr, x + cell / 3, y, x + 2 * cell / 3, y + cell, x + cell, y + cell / 2);
                        cairo_stroke(cr);
                    }
                }
        } else if (a == "cut") {
            // The gradient runs from the second colour at the top to the first at the bottom. The
            // hill in front is the first colour at 70 % brightness, so it stands out from its own
            // sky.
            cairo_pattern_t* sky = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
            cairo_pattern_add_color_stop_rgb(sky, 0, second.r, second.g, second.b);
            cairo_pattern_add_color_stop_rgb(sky, 1, first.r, first.g, first.b);
            cairo_set_source(cr, sky);
            cairo_paint(cr);
            cairo_pattern_destroy(sky);
            cairo_set_source_rgba(cr, first.r * 0.7, first.g * 0.7, first.b * 0.7, 0.8);
            cairo_move_to(cr, b.x, b.y + b.h * 0.7);
            cairo_curve_to(cr, b.x + b.w * 0.3, b.y + b.h * 0.55, b.x + b.w * 0.6, b.y + b.h * 0.85, b.x + b.w, b.y + b.h * 0.65);
            cairo_line_to(cr, b.x + b.w, b.y + b.h);
            cairo_line_to(cr, b.x, b.y + b.h);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
            circle(cr, b.x + b.w * 0.7, b.y + b.h * 0.28, b.shorter() * 0.1);
            cairo_fill(cr);
        } else if (a == "simple") {
            cairo_pattern_t* shade = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
            // Fixed greys, darkest in the middle; the row's colour options have no part in it.
            cairo_pattern_add_color_stop_rgb(shade, 0, 0.97, 0.97, 0.98);
            cairo_pattern_add_color_stop_rgb(shade, 0.5, 0.9, 0.91, 0.93);
            cairo_pattern_add_color_stop_rgb(shade, 1, 0.97, 0.97, 0.98);
            cairo_set_source(cr, shade);
            cairo_paint(cr);
        } else if (a == "gallery") {
            fill(Rgba{0.93, 0.93, 0.95, 1});
            unit(sq, [&](const Icon& i) {
                cairo_set_source_rgba(cr, 0.45, 0.47, 0.52, 1);
                i.picture(0.2, 0.26, 0.6, 0.48);
            });
        } else if (a == "cover") {
            cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
            cairo_set_line_width(cr, 1);
            // A 1-point line along 4.5 covers exactly 4 to 5 points from the edge, so it comes out
            // sharp. Nothing is painted behind it.
            roundedRect(cr, {b.x + 4.5, b.y + 4.5, b.w - 9, b.h - 9}, 5);
            cairo_stroke(cr);
        } else if (a == "pressed") {
            cairo_set_source_rgba(cr, first.r, first.g, first.b, 1);
            cairo_set_line_width(cr, 2.5);
            // The selection frame covers 2 to 4.5 points from the edge: the path at 3.25, half of
            // 2.5 to either side.
            roundedRect(cr, {b.x + 3.25, b.y + 3.25, b.w - 6.5, b.h - 6.5}, 6);
            cairo_stroke(cr);
        } else if (a == "more") {
            fill(Rgba{0.93, 0.93, 0.95, 1});
            unit(sq, [&](const Icon& i) {
                cairo_set_source_rgba(cr, 0.45, 0.47, 0.52, 1);
                for (double x : {0.3, 0.5, 0.7}) i.dot(x, 0.5, 0.05);
            });
        } else {
            pen.error = "home-pattern needs plain, tile, cut, simple, gallery, cover, pressed or more";
            return false;
        }
    } else if (glyph == "button") {
        const std::string& a = pen.row.argument;
        // Checked first, so a wrong argument leaves the canvas empty.
        if (a != "normal" && a != "pressed") {
            pen.error = "button needs normal or pressed";
            return false;
        }
        const Rgba fill = parseColour(pen.row.option("colour", "#2cb34a")).value_or(Rgba{0.17, 0.7, 0.29, 1});
        // The pressed state has each channel at three quarters. The button is opaque whatever
        // alpha the colour option has.
        const double shade = a == "pressed" ? 0.75 : 1;
        cairo_set_source_rgba(cr, fill.r * shade, fill.g * shade, fill.b * shade, 1);
        roundedRect(cr, b, number(pen.row, "r", 4));
        cairo_fill(cr);
    } else {
        // Not one of these pictures: drawOutput goes on to the glyphs shared with the other kinds.
        return false;
    }
    return true;
}

// The parts of an icon that a layered row can draw on its own layers, each a region of the unit
// square that the icon is clipped to (nonzero rule). A part is thus a piece of the whole
// icon: the layers "base" (the whole icon) and its parts stacked in any order look like the
// single image when they all take one tint, and show a part in its own tint otherwise.
using IconRegion = std::function<void(const Icon&)>;

// A ring of the given width around a hole; the inner circle runs backwards, so rings that touch
// join under the nonzero fill rule.
void annulus(cairo_t* cr, const Hole& hole, double width) {
    // A hole of 0.07 with width 0.05 gives a rim from 0.07 to 0.12. The wells at (0.56, 0.28) and
    // (0.7, 0.46) are about 0.23 apart, so their rims overlap, and the overlap has to stay filled.
    circle(cr, hole.x, hole.y, hole.r + width);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, hole.x, hole.y, hole.r, 2 * kPi, 0);
}

// Keyed by glyph and then by role, both as the table spells them. A region only adds a path;
// drawOutput clips to it and draws the icon from icons(), so a glyph listed here needs a drawing
// there.
const std::map<std::string, std::map<std::string, IconRegion>>& iconParts() {
    static const std::map<std::string, std::map<std::string, IconRegion>> table = {
        // The front sheet's frame (the back sheet is cut away inside it).
        {"layers", {{"front", [](const Icon& i) {
                         // The frame's line reaches half a weight beyond its rectangle. The region
                         // takes that in and a little more, or the clip would shave the line's
                         // outer edge.
                         const double margin = i.weight / 2 + 0.02;
                         cairo_rectangle(i.cr, 0.14 - margin, 0.14 - margin, 0.56 + 2 * margin, 0.56 + 2 * margin);
                     }}}},
        // The rims of the paint wells and of the thumb hole.
        {"palette", {{"wells", [](const Icon& i) { for (const auto& well : kPaletteWells) annulus(i.cr, well, 0.05); }},
                     {"thumb", [](const Icon& i) { annulus(i.cr, kPaletteThumb, 0.05); }}}},
    };
    return table;
}

// "base" and the parts of the glyph, for messages.
std::string iconRoles(const std::string& glyph) {
    // For "palette" the text is "disc and mark, or base, thumb, wells": the parts come in the
    // map's alphabetical order.
    std::string roles = "disc and mark, or base";
    if (auto parts = iconParts().find(glyph); parts != iconParts().end()) {
        for (const auto& [part, region] : parts->second) roles += ", " + part;
    }
    return roles;
}

// Looks at the alpha byte only and stops at the first pixel that is not fully transparent. Flushed
// first, as the memory is read directly.
bool isBlank(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x)
            if (row[x] >> 24) return false;
    }
    return true;
}

}  // namespace

// Draws one file of a row. Each way it can fail returns through fail, which puts the table's line
// number and the row's name in front of the reason; the PNG is written last, after the checks have
// passed.
bool drawOutput(const Row& row, const OutputFile& file, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(row.line) + " (" + row.name + "): " + why;
        return false;
    };
    // Halves round away from zero: 10.5 points at triple scale are 31.5 and become 32 pixels.
    const int width = static_cast<int>(std::lround(file.size.width * file.scale));
    const int height = static_cast<int>(std::lround(file.size.height * file.scale));
    if (width <= 0 || height <= 0) return fail("empty size");

    // Both handles release themselves on each of the early returns below. The context is declared
    // second and so is released before the surface it draws on.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    // From here on one unit is one point, so the same drawing code serves both scales.
    cairo_scale(cr, file.scale, file.scale);

    Pen pen{cr, row, file.layer >= 0 ? row.layers[static_cast<size_t>(file.layer)] : "whole", file.frame, Rgba{}, {}};
    // Layer 1 looks for "colour1" first and then for "colour". An image without layers uses
    // "colour" alone.
    const std::string layerColour = file.layer >= 0 ? row.option("colour" + std::to_string(file.layer)) : std::string();
    const std::string colour = layerColour.empty() ? row.option("colour") : layerColour;
    if (!colour.empty()) {
        auto parsed = parseColour(colour);
        if (!parsed) return fail("colour must be #RRGGBB or #RRGGBBAA, not \"" + colour + "\"");
        pen.ink = *parsed;
    }
    const Box canvas{0, 0, file.size.width, file.size.height};

    bool drawn = false;
    // Classic rows draw their own pictures first; any other glyph is drawn in the row's colours,
    // as for skin rows.
    if (row.kind == Kind::Classic) drawn = drawClassic(pen, canvas, surface.get());
    // This branch is empty on purpose of control: a classic picture that was drawn, or refused
    // with an error, must not be tried as a shape or an icon as well.
    if (drawn || !pen.error.empty()) {
    } else if (shapePath(pen, row.glyph, canvas)) {
        // A shape with a wrong argument is not painted, yet it counts as drawn: the glyph is
        // known, and the error in the pen is what gets reported.
        if (pen.error.empty()) drawShape(pen, canvas);
        drawn = true;
    } else if (row.glyph == "swatch") {
        drawn = drawSwatch(pen, canvas);
    } else if (row.glyph == "checker") {
        cairo_save(cr);
        // Rounds the corners by clipping, since checker paints plain rectangles. Without option
        // "r" the radius is 0 and the clip is the whole canvas.
        roundedRect(cr, canvas, number(row, "r", 0));
        cairo_clip(cr);
        checker(cr, canvas, number(row, "cell", 4));
        cairo_restore(cr);
        drawn = true;
    } else if (row.glyph == "gradient") {
        // Transparent at the start edge, opaque at the end edge ("down": top to bottom, "up":
        // bottom to top, a shadow cast downwards).
        const std::string& a = row.argument;
        // The line of the gradient spans the whole canvas. An unknown argument is laid out like
        // "down", and the error set below keeps the file from being written.
        cairo_pattern_t* gradient = a == "right" ? cairo_pattern_create_linear(0, 0, canvas.w, 0)
                                    : a == "up"  ? cairo_pattern_create_linear(0, canvas.h, 0, 0)
                                                 : cairo_pattern_create_linear(0, 0, 0, canvas.h);
        if (a != "down" && a != "right" && a != "up") pen.error = "gradient needs down, up or right";
        // Both stops have the ink's colour and differ only in opacity, so the fade goes to nothing
        // and not to another colour.
        cairo_pattern_add_color_stop_rgba(gradient, 0, pen.ink.r, pen.ink.g, pen.ink.b, 0);
        cairo_pattern_add_color_stop_rgba(gradient, 1, pen.ink.r, pen.ink.g, pen.ink.b, pen.ink.a);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
        drawn = true;
    } else if (row.glyph == "badge") {
        // A coloured new mark with white letters; without letters a plain dot.
        setColour(cr, pen.ink);
        // Half the shorter side as radius makes a disc of a square canvas and a pill of a wide
        // one.
        roundedRect(cr, canvas, canvas.shorter() / 2);
        cairo_fill(cr);
        if (!row.argument.empty()) {
            cairo_save(cr);
            cairo_translate(cr, 0, 0);
            cairo_set_source_rgb(cr, 1, 1, 1);
            // The letters keep to the room the rounded ends leave (a disc holds less than its
            // width): longer words are set smaller rather than cut by the shape's edge.
            double size = canvas.h * 0.62;
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, size);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, row.argument.c_str(), &extents);
            // On a 20 x 20 disc the room is 20 - 9 = 11 points. Letters start at 12.4; a word
            // measured at 22 points is then set at half that size, 6.2.
            const double room = canvas.w - canvas.shorter() * 0.45;
            if (extents.width > room) size *= room / extents.width;
            // Used without the unit square: the positions and the size are in points. The weight
            // does not matter, as filled text draws no lines.
            Icon{cr, 1}.text(row.argument, canvas.cx(), canvas.cy(), size);
            cairo_restore(cr);
        }
        drawn = true;
    } else if (auto found = icons().find(row.glyph); found != icons().end()) {
        // Stays null unless the glyph has parts and the role names one of them.
        const IconRegion* part = nullptr;
        if (auto parts = iconParts().find(row.glyph); parts != iconParts().end()) {
            if (auto region = parts->second.find(pen.role); region != parts->second.end()) part = &region->second;
        }
        const bool whole = pen.role == "whole" || pen.role == "base";
        // "disc" and "mark" work for any icon; the names of parts only for their own glyph.
        // Without this test a misspelt role would draw the whole icon.
        if (!whole && !part && pen.role != "disc" && pen.role != "mark")
            return fail("icons take the roles " + iconRoles(row.glyph) + ", not \"" + pen.role + "\"");
        setColour(cr, pen.ink);
        // The backing for a "mark" layer: it fills the shorter side of the canvas, whatever the
        // glyph is.
        if (pen.role == "disc") {
            circle(cr, canvas.cx(), canvas.cy(), canvas.shorter() / 2);
            cairo_fill(cr);
        } else {
            Box square = canvas.square();
            // Option "icon=S": an S-point icon at the top, over a title drawn below it.
            if (const double side = number(row, "icon", 0); side > 0) square = Box{canvas.cx() - side / 2, 2, side, side};
            // With the default of 0.22 on either side, the mark keeps 56 % of the width: a
            // 50-point square leaves 28.
            if (pen.role == "mark") square = square.inset(square.w * number(row, "mark-inset", 0.22));
            // Small icons get thicker lines in proportion, or they would look faint: 16 points at
            // 0.11 give 1.76, 24 points at 0.085 about 2. The size is taken after the inset, so a
            // mark is judged by its own square.
            const double weight = number(row, "weight", square.w <= 16 ? 0.11 : 0.085);
            cairo_save(cr);
            cairo_translate(cr, square.x, square.y);
            cairo_scale(cr, square.w, square.h);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            Icon icon{cr, weight};
            const std::string enclose = row.option("enclose");
            // Any other value of the option, or none, draws the icon at full size without a
            // surround.
            if (enclose == "ring" || enclose == "disc") {
                if (enclose == "ring") {
                    icon.ring(0.5, 0.5, 0.45, 0.8);
                } else {
                    // A filled disc the icon is cut out of: one tint still tells the icon apart.
                    icon.dot(0.5, 0.5, 0.5);
                    // The operator stays in force for the icon itself and ends with the restore
                    // after it.
                    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                }
                // Shrinks about the centre: 0..1 becomes 0.17..0.83. Line widths shrink with it.
                cairo_translate(cr, 0.5, 0.5);
                cairo_scale(cr, 0.66, 0.66);
                cairo_translate(cr, -0.5, -0.5);
            }
            // Set up after the surround's transform, so the region and the icon are scaled
            // together. The new path keeps leftovers out of the clip, and the restore below
            // removes it.
            if (part) {
                cairo_new_path(cr);
                (*part)(icon);
                cairo_clip(cr);
            }
            found->second(icon, pen);
            cairo_restore(cr);
        }
        drawn = true;
    }
    if (!drawn) return fail("unknown glyph \"" + row.glyph + "\"");
    if (!pen.error.empty()) return fail(pen.error);
    // A context keeps its first error and ignores later calls, so one test here covers the drawing
    // above, a failed creation of the surface included.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return fail(cairo_status_to_string(cairo_status(cr)));
    // Catches a drawing that ran without an error but left nothing to see, for example one with a
    // fully transparent ink.
    if (isBlank(surface.get())) return fail("the drawing came out blank");
    const cairo_status_t written = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (written != CAIRO_STATUS_SUCCESS) return fail("cannot write " + path + ": " + cairo_status_to_string(written));
    return true;
}

}  // namespace skinart
