pragma Singleton
import QtQuick
import TackPiano

// The information screens' colours and the two guide label styles. Every text colour reads at 4.5:1 or
// better on the backgrounds it is used on.
QtObject {
    readonly property real s: Style.s

    readonly property color page: Style.background          // #1b1815
    readonly property color nav: Style.chromeColor          // #2a241f
    readonly property color navHover: Style.infoNavHover
    readonly property color text: Style.cream               // 15:1 on the page
    readonly property color secondary: Style.infoSecondary  // 9.2:1 on the page, 8:1 on the navigation
    readonly property color link: Style.infoLink            // 11:1 on the page
    readonly property color heading: Style.infoHeading      // 7.9:1 on the page
    readonly property color line: Style.chromeLine

    // The highlighted navigation label.
    readonly property color highlightText: Style.infoHighlightText
    readonly property color highlightBackground: Style.infoHighlightBackground

    // "appInfoLabelTablet" and "appInfoLabelPhone": the guide's texts and the picture beside them.
    function titleSize(styleName) { return (styleName === "appInfoLabelPhone" ? Style.fontS : Style.fontL) * s }
    function textSize(styleName) { return (styleName === "appInfoLabelPhone" ? Style.fontXS : Style.fontS) * s }
    function pictureSize(styleName) { return (styleName === "appInfoLabelPhone" ? 56 : 76) * s }
    function rowPadding(styleName) { return (styleName === "appInfoLabelPhone" ? 12 : 14) * s }
}
