// The app's picture catalogue by name, as addresses of the pictures the build copied from the app.
import { assets, content } from './AppContent.js';

function address(assetPath) {
  const url = assets.pictures[assetPath];
  if (!url) throw new Error(`no picture ${assetPath}`);
  return url;
}

export class Icons {
  /** The address of the catalogue's picture `name` ("libIcon"). */
  static url(name) {
    const assetPath = content.icons[name];
    if (!assetPath) throw new Error(`no icon named ${name}`);
    return address(assetPath);
  }

  /** The address of a picture under the app's images ("images/info/tileZones.svg"). */
  static picture(assetPath) {
    return address(assetPath);
  }
}
