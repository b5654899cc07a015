#!/usr/bin/env python3
"""Writes the example order table sales.data (tab-separated, "?" for a missing value).

The same bytes on every run. Each row is one order of a small garden-and-home shop:

  region    string  north, south, east, west
  channel   string  web, store, phone
  category  string  toys, garden, kitchen, books, tools
  units     int     1 to 9
  price     double  unit price; each category has its own range
  discount  double  0.00 to 0.45, missing for about one order in twenty
  sold      date    one day of 1998
  returned  string  yes or no

The structure the example sessions find: the south buys twice as many garden goods; web
orders of toys and orders with a discount above 0.30 come back far more often than others,
and large orders rarely do.
"""
import datetime
import random

ROWS = 600
rng = random.Random(7)

REGIONS = ["north", "south", "east", "west"]
CHANNELS = ["web", "store", "phone"]
PRICES = {"toys": (4, 40), "garden": (8, 120), "kitchen": (3, 60), "books": (6, 30),
          "tools": (10, 200)}


def category(region):
    weights = [3, 6 if region == "south" else 3, 3, 2, 2]
    return rng.choices(list(PRICES), weights)[0]


def returned(channel, cat, units, discount):
    chance = 0.06
    if channel == "web" and cat == "toys":
        chance = 0.55
    if discount is not None and discount > 0.30:
        chance += 0.35
    if units >= 6:
        chance /= 3
    return "yes" if rng.random() < chance else "no"


with open("sales.data", "w") as out:
    start = datetime.date(1998, 1, 1)
    for _ in range(ROWS):
        region = rng.choice(REGIONS)
        channel = rng.choices(CHANNELS, [5, 4, 1])[0]
        cat = category(region)
        units = rng.choices(range(1, 10), [9, 8, 6, 5, 4, 3, 2, 2, 1])[0]
        low, high = PRICES[cat]
        price = round(rng.uniform(low, high), 2)
        discount = None if rng.random() < 0.05 else rng.choice(range(0, 46, 5)) / 100
        sold = start + datetime.timedelta(days=rng.randrange(365))
        fields = [region, channel, cat, str(units), f"{price:.2f}",
                  "?" if discount is None else f"{discount:.2f}",
                  sold.strftime("%m/%d/%Y"), returned(channel, cat, units, discount)]
        out.write("\t".join(fields) + "\n")
