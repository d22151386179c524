/*
 * Holds a picture as SVG text in the program itself and turns it into an image on demand, at most
 * one successful run of the decoder per process. The text is joined at compile time from adjacent
 * literals, and its elements paint in order: sky, stars, sun glow, then the hills from far to near
 * with mist between them. A request for the image passes through a function-local holder whose
 * once flag guards the decoding, while a request for the text touches neither the holder nor the
 * decoder.
 */
#include "kit/almanac/pellucor_dawn.h"

#include "platform/render/svg_image.h"

namespace pellucor {

namespace {
// Generated once from the artwork's description: the hills are uniform
// Catmull-Rom curves through their knots, the stars scattered by a seeded draw.
constexpr std::string_view dawnPicture =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2560 1664" width="2560" height="1664" preserveAspectRatio="xMidYMid slice">)svg"
    "\n"
    R"svg(<defs>)svg"
    "\n"
    R"svg(<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#16215a"/><stop offset="0.28" stop-color="#2a3a8c"/><stop offset="0.48" stop-color="#5d55ad"/><stop offset="0.6" stop-color="#a374b4"/><stop offset="0.68" stop-color="#e595a6"/><stop offset="0.74" stop-color="#f6b394"/></linearGradient>)svg"
    "\n"
    R"svg(<radialGradient id="sun" gradientUnits="userSpaceOnUse" cx="1640" cy="980" r="980"><stop offset="0" stop-color="rgb(255,222,180)" stop-opacity="0.95"/><stop offset="0.18" stop-color="rgb(255,196,160)" stop-opacity="0.6"/><stop offset="0.45" stop-color="rgb(240,150,170)" stop-opacity="0.25"/><stop offset="1" stop-color="rgb(240,150,170)" stop-opacity="0"/></radialGradient>)svg"
    "\n"
    R"svg(<linearGradient id="hill-0" gradientUnits="userSpaceOnUse" x1="0" y1="880" x2="0" y2="1664"><stop offset="0" stop-color="#c895c4"/><stop offset="1" stop-color="#a088c6"/></linearGradient>)svg"
    "\n"
    R"svg(<linearGradient id="hill-1" gradientUnits="userSpaceOnUse" x1="0" y1="1028" x2="0" y2="1664"><stop offset="0" stop-color="#8468b0"/><stop offset="1" stop-color="#5e509a"/></linearGradient>)svg"
    "\n"
    R"svg(<linearGradient id="hill-2" gradientUnits="userSpaceOnUse" x1="0" y1="1168" x2="0" y2="1664"><stop offset="0" stop-color="#4d4588"/><stop offset="1" stop-color="#34346f"/></linearGradient>)svg"
    "\n"
    R"svg(<linearGradient id="hill-3" gradientUnits="userSpaceOnUse" x1="0" y1="1298" x2="0" y2="1664"><stop offset="0" stop-color="#2c2e5e"/><stop offset="1" stop-color="#1d2046"/></linearGradient>)svg"
    "\n"
    R"svg(<linearGradient id="hill-4" gradientUnits="userSpaceOnUse" x1="0" y1="1450" x2="0" y2="1664"><stop offset="0" stop-color="#171a3c"/><stop offset="1" stop-color="#0e1030"/></linearGradient>)svg"
    "\n"
    R"svg(<linearGradient id="mist" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="rgb(255,230,240)" stop-opacity="0"/><stop offset="0.6" stop-color="rgb(255,230,240)" stop-opacity="1"/><stop offset="1" stop-color="rgb(255,230,240)" stop-opacity="0"/></linearGradient>)svg"
    "\n"
    R"svg(</defs>)svg"
    "\n"
    R"svg(<rect width="2560" height="1664" fill="url(#sky)"/>)svg"
    "\n"
    R"svg(<g fill="#fff" opacity="0.3"><circle cx="2510" cy="390" r="2"/><circle cx="996" cy="3" r="1.6"/><circle cx="2296" cy="180" r="2.1"/><circle cx="1989" cy="474" r="1.9"/><circle cx="1458" cy="431" r="1.6"/><circle cx="938" cy="512" r="0.9"/><circle cx="2483" cy="231" r="1.8"/><circle cx="2116" cy="577" r="0.9"/><circle cx="587" cy="613" r="1.8"/><circle cx="348" cy="507" r="1.8"/><circle cx="389" cy="132" r="2"/><circle cx="594" cy="323" r="1.7"/><circle cx="1409" cy="18" r="1.6"/><circle cx="1716" cy="578" r="2.3"/></g>)svg"
    "\n"
    R"svg(<g fill="#fff" opacity="0.5"><circle cx="1141" cy="193" r="2.4"/><circle cx="2186" cy="360" r="1.7"/><circle cx="2180" cy="180" r="1.2"/><circle cx="600" cy="479" r="2.1"/><circle cx="1174" cy="90" r="1.1"/><circle cx="279" cy="638" r="1.2"/><circle cx="235" cy="667" r="1.1"/><circle cx="128" cy="64" r="1.3"/><circle cx="569" cy="590" r="2.1"/><circle cx="2528" cy="218" r="1.6"/><circle cx="2400" cy="623" r="1.8"/><circle cx="2376" cy="101" r="1.6"/><circle cx="1162" cy="405" r="1"/><circle cx="1617" cy="605" r="1.6"/><circle cx="2024" cy="279" r="1.9"/><circle cx="1483" cy="607" r="2.1"/></g>)svg"
    "\n"
    R"svg(<g fill="#fff" opacity="0.4"><circle cx="1843" cy="354" r="2.3"/><circle cx="688" cy="91" r="1.9"/><circle cx="2213" cy="475" r="1.2"/><circle cx="704" cy="204" r="1.9"/><circle cx="1092" cy="185" r="2.3"/><circle cx="1508" cy="575" r="1.3"/><circle cx="1443" cy="492" r="1.5"/><circle cx="2272" cy="399" r="1"/><circle cx="2173" cy="275" r="1.8"/><circle cx="886" cy="448" r="2.4"/><circle cx="1715" cy="75" r="2"/><circle cx="1412" cy="547" r="2"/><circle cx="1960" cy="333" r="1"/><circle cx="673" cy="593" r="2.1"/></g>)svg"
    "\n"
    R"svg(<g fill="#fff" opacity="0.2"><circle cx="821" cy="676" r="0.9"/><circle cx="1651" cy="579" r="0.9"/><circle cx="1367" cy="324" r="1.9"/><circle cx="840" cy="369" r="1.9"/><circle cx="1608" cy="63" r="2.3"/><circle cx="173" cy="330" r="1.5"/><circle cx="836" cy="664" r="2"/><circle cx="576" cy="257" r="0.9"/><circle cx="1259" cy="540" r="2.1"/><circle cx="1959" cy="626" r="0.9"/><circle cx="186" cy="128" r="2.4"/><circle cx="1265" cy="675" r="1.5"/></g>)svg"
    "\n"
    R"svg(<g fill="#fff" opacity="0.6"><circle cx="251" cy="334" r="1.6"/><circle cx="1083" cy="137" r="2.3"/><circle cx="549" cy="224" r="1.7"/><circle cx="1718" cy="367" r="1.5"/><circle cx="1587" cy="620" r="1.8"/><circle cx="1697" cy="365" r="1.4"/><circle cx="1982" cy="267" r="1.2"/><circle cx="1345" cy="289" r="1.7"/><circle cx="64" cy="236" r="2.2"/><circle cx="1933" cy="76" r="1.9"/><circle cx="89" cy="426" r="1.2"/><circle cx="2332" cy="641" r="2"/><circle cx="911" cy="88" r="1.3"/><circle cx="1742" cy="600" r="1.8"/></g>)svg"
    "\n"
    R"svg(<rect width="2560" height="1664" fill="url(#sun)"/>)svg"
    "\n"
    R"svg(<path fill="url(#hill-0)" d="M-120 1018C-60.0 1003.3 126.7 935.0 240 930C353.3 925.0 450.0 993.7 560 988C670.0 982.3 786.7 900.3 900 896C1013.3 891.7 1130.0 964.7 1240 962C1350.0 959.3 1450.0 881.7 1560 880C1670.0 878.3 1786.7 948.3 1900 952C2013.3 955.7 2110.0 897.7 2240 902C2370.0 906.3 2606.7 965.3 2680 978L2680 2064L-120 2064Z"/>)svg"
    "\n"
    R"svg(<rect x="-200" y="938" width="2960" height="180" fill="url(#mist)" opacity="0.22"/>)svg"
    "\n"
    R"svg(<path fill="url(#hill-1)" d="M-120 1122C-46.7 1107.7 183.3 1039.3 320 1036C456.7 1032.7 576.7 1103.3 700 1102C823.3 1100.7 940.0 1026.3 1060 1028C1180.0 1029.7 1300.0 1109.0 1420 1112C1540.0 1115.0 1656.7 1045.0 1780 1046C1903.3 1047.0 2010.0 1116.3 2160 1118C2310.0 1119.7 2593.3 1066.3 2680 1056L2680 2064L-120 2064Z"/>)svg"
    "\n"
    R"svg(<rect x="-200" y="1042" width="2960" height="180" fill="url(#mist)" opacity="0.16"/>)svg"
    "\n"
    R"svg(<path fill="url(#hill-2)" d="M-120 1236C-36.7 1224.7 226.7 1166.7 380 1168C533.3 1169.3 655.0 1242.3 800 1244C945.0 1245.7 1100.0 1176.7 1250 1178C1400.0 1179.3 1556.7 1250.3 1700 1252C1843.3 1253.7 1946.7 1188.3 2110 1188C2273.3 1187.7 2585.0 1239.7 2680 1250L2680 2064L-120 2064Z"/>)svg"
    "\n"
    R"svg(<rect x="-200" y="1172" width="2960" height="180" fill="url(#mist)" opacity="0.12"/>)svg"
    "\n"
    R"svg(<path fill="url(#hill-3)" d="M-120 1366C-16.7 1354.7 313.3 1297.0 500 1298C686.7 1299.0 833.3 1370.3 1000 1372C1166.7 1373.7 1333.3 1306.3 1500 1308C1666.7 1309.7 1803.3 1380.3 2000 1382C2196.7 1383.7 2566.7 1328.7 2680 1318L2680 2064L-120 2064Z"/>)svg"
    "\n"
    R"svg(<rect x="-200" y="1302" width="2960" height="180" fill="url(#mist)" opacity="0.08"/>)svg"
    "\n"
    R"svg(<path fill="url(#hill-4)" d="M-120 1506C0.0 1496.7 363.3 1447.0 600 1450C836.7 1453.0 1083.3 1522.0 1300 1524C1516.7 1526.0 1670.0 1460.7 1900 1462C2130.0 1463.3 2550.0 1520.3 2680 1532L2680 2064L-120 2064Z"/>)svg"
    "\n"
    R"svg(</svg>)svg"
    "\n";
}  // namespace

// Runs the decoder of the first caller and ignores those passed later, so one holder must stand
// for one picture. Callers that arrive during the decoding wait for it to finish. The reference
// returned points into this object and lasts only as long as it does. The decoder must not call
// get on the same holder, since that call would wait for itself.
const std::optional<platform::ui::Image>& OnceImage::get(const Decoder& decode) {
    // An empty result counts as a finished run, so a picture that fails to decode that way is not
    // tried again. An exception is different: it leaves the flag unset and reaches the caller, and
    // the next call runs its own decoder.
    std::call_once(once_, [&] { image_ = decode(); });
    // No lock is needed for this read: the image is written only inside the guarded call, and
    // call_once makes that write visible to each thread that returns from it.
    return image_;
}

// The view refers to string literals, which live as long as the process, so callers may keep it
// without copying. When editing the text, keep the svg delimiter on the raw literals: attributes
// such as fill="url(#sky)" contain a closing bracket followed by a quote, which would end a raw
// literal without a delimiter. Line breaks come from the separate "\n" pieces.
std::string_view PellucorDawn::svgText() { return dawnPicture; }

// Hands out a reference to the one shared image, so callers test it for absence before use and
// need not copy it. The first call bears the cost of decoding, on whichever thread makes it.
const std::optional<platform::ui::Image>& PellucorDawn::image() {
    // Being local, the holder is built at the first call rather than at program start, and the
    // language makes that construction happen once even when threads race. It is destroyed at
    // program exit, so references to the image must not be used after that.
    static OnceImage dawn;
    // The lambda captures nothing, because the picture text is a namespace constant. It is wrapped
    // in a Decoder on each call but runs only while the once flag is unset, so later calls cost
    // little more than a check of the flag.
    return dawn.get([] { return platform::render::decodeSvgImage(dawnPicture); });
}

}  // namespace pellucor
