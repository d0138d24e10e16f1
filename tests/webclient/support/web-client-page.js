// What a user does on the page and what they read there, in terms of its visible texts.
"use strict";

const TIMEOUT = 20000;

class WebClientPage {
  constructor(page) {
    this.page = page;
  }

  text(text, { exact = true } = {}) {
    return this.page.getByText(text, { exact }).filter({ visible: true }).first();
  }

  async waitForText(text, options) {
    await this.text(text, options).waitFor({ state: "visible", timeout: TIMEOUT });
  }

  async waitForNoText(text, { exact = true } = {}) {
    await this.page.getByText(text, { exact }).first().waitFor({ state: "hidden", timeout: TIMEOUT });
  }

  async click(label, options) {
    await this.text(label, options).click({ timeout: TIMEOUT });
  }

  /** Selects a table row by a cell's text. The table's focus frame lies over the focused cell and takes the click, as it does for a user. */
  async clickCell(text) {
    const cell = this.page.locator(".qooxdoo-table-cell").filter({ visible: true }).getByText(text, { exact: true }).first();
    await cell.click({ force: true, timeout: TIMEOUT });
  }

  /** The visible table row whose first cell reads exactly so. */
  row(firstCell) {
    const cell = this.page.locator(".qooxdoo-table-cell:first-child").getByText(firstCell, { exact: true });
    return this.page.locator("[role=row]").filter({ visible: true }).filter({ has: cell }).first();
  }

  async rowTexts(firstCell) {
    const row = this.row(firstCell);
    await row.waitFor({ state: "visible", timeout: TIMEOUT });
    return (await row.locator(".qooxdoo-table-cell").allInnerTexts()).map((t) => t.trim());
  }

  field(name) {
    return this.page.locator(`input[name="${name}"]`);
  }

  async value(name) {
    return this.field(name).inputValue({ timeout: TIMEOUT });
  }

  /** Types into a field and leaves it, which is when the form takes the value. */
  async fill(name, value) {
    // Clicked first, as a user does: qooxdoo's focus handling may hand a focus it did not see
    // coming back to the field focused before, which then takes the typed text.
    await this.field(name).click({ timeout: TIMEOUT });
    await this.field(name).fill(value, { timeout: TIMEOUT });
    await this.field(name).press("Tab");
  }

  /** The text of the message window now open; role alert for errors, status for the rest. */
  async message(role) {
    const message = this.page.locator(`[role="${role}"]`).last();
    await message.waitFor({ state: "visible", timeout: TIMEOUT });
    return (await message.innerText()).trim();
  }

  /** Whether a user sees the element: nothing covers it and no scrolled box clips it away. */
  async inSight(locator) {
    await locator.waitFor({ state: "visible", timeout: TIMEOUT });
    return locator.evaluate((e) => {
      const box = e.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.height > 0 && (top === e || e.contains(top));
    });
  }

  /** Opens "Подробнее" of the error window now open and reads the technical text it shows. */
  async details() {
    await this.message("alert");
    await this.page.getByText("Подробнее", { exact: true }).filter({ visible: true }).last().click({ timeout: TIMEOUT });
    const details = this.page.locator('[data-role="details"]').filter({ visible: true }).last();
    await details.waitFor({ state: "visible", timeout: TIMEOUT });
    return (await details.innerText()).trim();
  }

  /** Waits until the settings form gives exactly these reasons for the values it will not send. */
  async waitForSettingProblems(expected) {
    const problems = this.page.locator('[data-role="setting-problems"]');
    const read = async () => ((await problems.isVisible()) ? (await problems.innerText()).trim().split("\n") : []);
    const deadline = Date.now() + TIMEOUT;
    let actual = await read();
    while (JSON.stringify(actual) !== JSON.stringify(expected)) {
      if (Date.now() > deadline) {
        throw new Error(`the form gives ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`);
      }
      await new Promise((r) => setTimeout(r, 100));
      actual = await read();
    }
  }

  /** Presses a button of the message window and waits for it to go. */
  async answer(role, button) {
    await this.message(role);
    const count = await this.page.locator(`[role="${role}"]`).count();
    await this.click(button);
    await this.page.waitForFunction(([r, n]) => document.querySelectorAll(`[role="${r}"]`).length < n,
      [role, count], { timeout: TIMEOUT });
  }

  /** A tab by its caption, which may end with a count such as " (2)". */
  async openTab(caption) {
    const escaped = caption.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    await this.click(new RegExp(`^${escaped}( \\(\\d+\\))?$`));
  }
}

module.exports = WebClientPage;
