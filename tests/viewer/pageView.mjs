// What both viewer tests read off a page: waiting for it to be drawn, and the
// stage's pixels with its data-* attributes.

export async function openPage(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
}

export async function stagePixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('stage');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, pixels: Array.from(pixels), data: { ...canvas.dataset } };
  });
}
