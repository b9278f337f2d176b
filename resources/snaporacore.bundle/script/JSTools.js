// Page helpers of the in-app browser's long-press menu. The browser evaluates this file in the
// page, then calls the three functions with a point in the page's viewport coordinates (CSS
// pixels, as window.innerWidth measures them).

// The element under the point and its ancestors, innermost first; [] when nothing is there.
function MyAppElementChainAtPoint(x, y) {
    var chain = [];
    var element = document.elementFromPoint(x, y);
    while (element && element.nodeType === 1) {
        chain.push(element);
        element = element.parentNode;
    }
    return chain;
}

// The tag names at the point, each enclosed in commas (",IMG,A,BODY,HTML,"); "" for none.
function MyAppGetHTMLElementsAtPoint(x, y) {
    var chain = MyAppElementChainAtPoint(x, y);
    if (chain.length === 0) return "";
    var tags = ",";
    for (var i = 0; i < chain.length; i++) tags += chain[i].tagName.toUpperCase() + ",";
    return tags;
}

// The address of the innermost link around the point; "" when the point is not in a link.
function MyAppGetLinkHREFAtPoint(x, y) {
    var chain = MyAppElementChainAtPoint(x, y);
    for (var i = 0; i < chain.length; i++) {
        if (chain[i].tagName.toUpperCase() === "A" && chain[i].href) return chain[i].href;
    }
    return "";
}

// The address of the image at the point; "" when the point is not on an image.
function MyAppGetLinkSRCAtPoint(x, y) {
    var chain = MyAppElementChainAtPoint(x, y);
    for (var i = 0; i < chain.length; i++) {
        if (chain[i].tagName.toUpperCase() === "IMG" && chain[i].src) return chain[i].src;
    }
    return "";
}
