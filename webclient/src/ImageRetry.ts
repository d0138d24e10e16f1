namespace vpp {
  /**
   * Images that the browser could not fetch while the proxy was away stay blank: qooxdoo's image
   * loader keeps a failed source as failed and never asks for it again, even for a window opened
   * later. Once the proxy answers, the loader forgets what it knew and every image of the page
   * is drawn afresh; those that did load come from the browser's cache.
   */
  export class ImageRetry {
    static retryAll(): void {
      qx.io.ImageLoader.dispose();
      const registry = qx.core.ObjectRegistry.getRegistry();
      Object.keys(registry)
        .map((hash) => registry[hash])
        .filter((object) => object instanceof qx.ui.basic.Image && !object.isDisposed())
        .forEach((image: qx.ui.basic.Image) => {
          const source = image.getSource();
          if (source) {
            image.resetSource();
            image.setSource(source);
          }
        });
    }
  }
}
