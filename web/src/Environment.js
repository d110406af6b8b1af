// The device profile of the page: whether this visit gets the tablet layout. As the app decides, a screen
// with a side over 1000 counts as a tablet, here in the page's own units (CSS pixels), so a phone's
// dense screen stays a phone. "?layout=phone" or "?layout=tablet" chooses; the answer holds for the visit.
let tablet;

export class Environment {
  static isTablet() {
    if (tablet === undefined) {
      const asked = new URLSearchParams(location.search).get('layout');
      tablet = asked === 'tablet' || asked === 'phone'
        ? asked === 'tablet'
        : Environment.isTabletResolution(screen.width, screen.height);
    }
    return tablet;
  }

  static isTabletResolution(width, height) {
    return width > 1000 || height > 1000;
  }
}
